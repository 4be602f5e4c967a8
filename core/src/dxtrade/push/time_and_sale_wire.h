#pragma once
// The prints of a TIME_AND_SALE message, as the server sends them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/read_context.h"
#include "model/read_error.h"

namespace kestrune::dxtrade::push {

struct TimeAndSaleEntryWire {
  // Milliseconds, passed on unchanged.
  std::int64_t time = 0;
  std::optional<std::string> exchange_code;
  double price = 0.0;
  double size = 0.0;
  std::optional<std::string> sale_type;

  // Time, price and size are required (in the array form the first, third and fourth).
  static model::ReadResult<TimeAndSaleEntryWire> read(const nlohmann::json& value, model::ReadContext& context);
  static model::ReadResult<TimeAndSaleEntryWire> read(model::DocValue& value, model::ReadContext& context);

  friend bool operator==(const TimeAndSaleEntryWire&, const TimeAndSaleEntryWire&) = default;
};

struct TimeAndSaleSymbolWire {
  std::string symbol;
  std::vector<TimeAndSaleEntryWire> list;

  // The symbol is required; an absent list is empty. One bad print fails the symbol.
  static model::ReadResult<TimeAndSaleSymbolWire> read(const nlohmann::json& value, model::ReadContext& context);
  static model::ReadResult<TimeAndSaleSymbolWire> read(model::DocValue& value, model::ReadContext& context);

  friend bool operator==(const TimeAndSaleSymbolWire&, const TimeAndSaleSymbolWire&) = default;
};

}  // namespace kestrune::dxtrade::push
