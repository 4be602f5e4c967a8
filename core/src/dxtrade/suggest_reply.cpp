/*
 * Binds the symbol-search reply types to generic record tables, so each read function only hands
 * its table to model::read_record. The tables nest: the root record's "root" member is read by
 * parse_suggest_response, its "suggests" list reads each element through DxTradeSuggest::read, and
 * suggestion_from_wire then turns one parsed match into the broker's type.
 */
#include "dxtrade/suggest_reply.h"

#include <utility>

#include "model/lenient_value.h"
#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade {
namespace {

using model::field;

// Each entry ties a JSON member name to a struct member and the reader that fills it; "id" takes
// any JSON value and "tickSize" a number.
constexpr model::Field<DxTradeSuggest> suggest_fields[] = {
    field<&DxTradeSuggest::id, model::optional_of<model::read_any>>("id"),
    field<&DxTradeSuggest::name, model::optional_of<model::read_text>>("name"),
    field<&DxTradeSuggest::description, model::optional_of<model::read_text>>("description"),
    field<&DxTradeSuggest::type, model::optional_of<model::read_text>>("type"),
    field<&DxTradeSuggest::exchange, model::optional_of<model::read_text>>("exchange"),
    field<&DxTradeSuggest::tick_size, model::optional_of<model::read_f64>>("tickSize"),
};
constexpr model::RecordTable<DxTradeSuggest> suggest_table{"DxTradeSuggest", suggest_fields};

constexpr model::Field<MultiAssetSuggestResponse> response_fields[] = {
    field<&MultiAssetSuggestResponse::suggests, model::list_of<model::read_as<DxTradeSuggest>>>("suggests"),
};
constexpr model::RecordTable<MultiAssetSuggestResponse> response_table{"MultiAssetSuggestResponse", response_fields};

// MultiAssetSuggestResponse declares no read of its own, so this field names
// parse_suggest_response as its reader.
constexpr model::Field<MultiAssetRoot> root_fields[] = {
    field<&MultiAssetRoot::root, parse_suggest_response>("root"),
};
constexpr model::RecordTable<MultiAssetRoot> root_table{"MultiAssetRoot", root_fields};

}  // namespace

model::ReadResult<DxTradeSuggest> DxTradeSuggest::read(const nlohmann::json& value, model::ReadContext& context) {
  return model::read_record(value, context, suggest_table);
}

// Both overloads read through the same table, so the json and DocValue forms accept exactly the
// same members.
model::ReadResult<DxTradeSuggest> DxTradeSuggest::read(model::DocValue& value, model::ReadContext& context) {
  return model::read_record(value, context, suggest_table);
}

model::ReadResult<MultiAssetSuggestResponse> parse_suggest_response(const nlohmann::json& value,
                                                                    model::ReadContext& context) {
  return model::read_record(value, context, response_table);
}

model::ReadResult<MultiAssetRoot> MultiAssetRoot::read(const nlohmann::json& value, model::ReadContext& context) {
  return model::read_record(value, context, root_table);
}

model::ReadResult<MultiAssetRoot> MultiAssetRoot::read(model::DocValue& value, model::ReadContext& context) {
  return model::read_record(value, context, root_table);
}

broker::SymbolSuggestion suggestion_from_wire(DxTradeSuggest suggest) {
  return broker::SymbolSuggestion{
      .id = suggest.id ? std::optional(model::json_value_text(*suggest.id)) : std::nullopt,
      .name = std::move(suggest.name),
      .description = std::move(suggest.description),
      .type = std::move(suggest.type),
      .exchange = std::move(suggest.exchange),
      .tick_size = suggest.tick_size,
  };
}

}  // namespace kestrune::dxtrade
