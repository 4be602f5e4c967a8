#pragma once
// The symbol-search reply as the platform sends it: {"root":{"suggests":[…]}}. Each record
// also reads from an array of its members in declared order; a member given twice or of the
// wrong kind fails the whole reply.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "broker/broker.h"
#include "model/read_context.h"
#include "model/read_error.h"

namespace kestrune::dxtrade {

// One match; a missing member and a JSON null are both absent.
struct DxTradeSuggest {
  std::optional<nlohmann::json> id;  // any JSON value
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> type;
  std::optional<std::string> exchange;
  std::optional<double> tick_size;

  static model::ReadResult<DxTradeSuggest> read(const nlohmann::json& value, model::ReadContext& context);

  static model::ReadResult<DxTradeSuggest> read(model::DocValue& value, model::ReadContext& context);

  friend bool operator==(const DxTradeSuggest&, const DxTradeSuggest&) = default;
};

struct MultiAssetSuggestResponse {
  std::vector<DxTradeSuggest> suggests;  // empty when the member is missing
};

// The value of "root": an object with "suggests" or an array whose first element is that list.
model::ReadResult<MultiAssetSuggestResponse> parse_suggest_response(const nlohmann::json& value,
                                                                    model::ReadContext& context);

struct MultiAssetRoot {
  MultiAssetSuggestResponse root;  // no matches when the member is missing

  static model::ReadResult<MultiAssetRoot> read(const nlohmann::json& value, model::ReadContext& context);

  static model::ReadResult<MultiAssetRoot> read(model::DocValue& value, model::ReadContext& context);
};

// The id becomes its JSON value text (123 gives "123"); the other fields move over unchanged.
broker::SymbolSuggestion suggestion_from_wire(DxTradeSuggest suggest);

}  // namespace kestrune::dxtrade
