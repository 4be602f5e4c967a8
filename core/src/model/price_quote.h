#pragma once
// The latest prices of one symbol. A stored quote is updated field by field.
#include <cstdint>
#include <optional>
#include <string>

namespace kestrune::model {

struct PriceQuote {
  std::string symbol;
  std::optional<double> bid;
  std::optional<double> ask;
  std::optional<double> last;
  std::optional<std::int64_t> timestamp;
  std::optional<std::int64_t> volume;

  friend bool operator==(const PriceQuote&, const PriceQuote&) = default;
};

}  // namespace kestrune::model
