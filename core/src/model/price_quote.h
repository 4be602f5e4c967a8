#pragma once
// The latest prices of one symbol. A stored quote is updated field by field.
#include <cstdint>
#include <optional>
#include <string>

#include "text/json_writer.h"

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

void write_json(text::JsonWriter& out, const PriceQuote& quote);

void append_debug(std::string& out, const PriceQuote& quote);

}  // namespace kestrune::model
