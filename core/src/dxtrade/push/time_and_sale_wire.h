#pragma once
// The prints of a TIME_AND_SALE message, as the server sends them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::dxtrade::push {

struct TimeAndSaleEntryWire {
  // Milliseconds, passed on unchanged.
  std::int64_t time = 0;
  std::optional<std::string> exchange_code;
  double price = 0.0;
  double size = 0.0;
  std::optional<std::string> sale_type;

  friend bool operator==(const TimeAndSaleEntryWire&, const TimeAndSaleEntryWire&) = default;
};

struct TimeAndSaleSymbolWire {
  std::string symbol;
  std::vector<TimeAndSaleEntryWire> list;

  friend bool operator==(const TimeAndSaleSymbolWire&, const TimeAndSaleSymbolWire&) = default;
};

}  // namespace kestrune::dxtrade::push
