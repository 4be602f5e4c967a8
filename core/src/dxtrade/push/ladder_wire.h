#pragma once
// The order books of a LADDER message, as the server sends them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/read_context.h"
#include "model/read_error.h"

namespace kestrune::dxtrade::push {

struct LadderSymbolWire {
  std::string symbol;
  // The order-book model; only "ORDER" books become depth updates.
  std::string model_filter;

  // Both members are required, also in the array form.
  static model::ReadResult<LadderSymbolWire> read(const nlohmann::json& value, model::ReadContext& context);
  static model::ReadResult<LadderSymbolWire> read(model::DocValue& value, model::ReadContext& context);

  friend bool operator==(const LadderSymbolWire&, const LadderSymbolWire&) = default;
};

// One exchange's share of a price level.
struct LadderExchangeWire {
  std::string exchange_code;
  std::int64_t size = 0;

  // The exchange code is required; an absent size is 0.
  static model::ReadResult<LadderExchangeWire> read(const nlohmann::json& value, model::ReadContext& context);
  static model::ReadResult<LadderExchangeWire> read(model::DocValue& value, model::ReadContext& context);

  friend bool operator==(const LadderExchangeWire&, const LadderExchangeWire&) = default;
};

struct LadderLevelWire {
  double price = 0.0;
  std::int64_t size = 0;
  std::vector<LadderExchangeWire> market_maker_t_os;

  // Price and size are required, the size an integer; absent exchanges are none.
  static model::ReadResult<LadderLevelWire> read(const nlohmann::json& value, model::ReadContext& context);
  static model::ReadResult<LadderLevelWire> read(model::DocValue& value, model::ReadContext& context);

  friend bool operator==(const LadderLevelWire&, const LadderLevelWire&) = default;
};

struct LadderBookWire {
  LadderSymbolWire order_book_symbol;
  std::vector<LadderLevelWire> bids;
  std::vector<LadderLevelWire> asks;

  // The symbol is required; absent sides are empty. One bad level fails the book.
  static model::ReadResult<LadderBookWire> read(const nlohmann::json& value, model::ReadContext& context);
  static model::ReadResult<LadderBookWire> read(model::DocValue& value, model::ReadContext& context);

  friend bool operator==(const LadderBookWire&, const LadderBookWire&) = default;
};

}  // namespace kestrune::dxtrade::push
