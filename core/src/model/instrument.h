#pragma once
// One tradable instrument as the broker describes it.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "model/read_context.h"
#include "model/read_error.h"
#include "model/text_map.h"
#include "text/json_writer.h"

namespace kestrune::model {

struct Instrument {
  // The broker's instrument id.
  std::optional<std::string> id;
  std::optional<std::string> symbol;
  std::optional<std::string> description;
  std::optional<std::string> instrument_type;
  std::optional<std::string> subtype;
  std::optional<std::string> currency;
  std::optional<std::int32_t> currency_precision;
  std::optional<std::int32_t> precision;
  std::optional<double> pips_size;
  std::optional<double> quantity_increment;
  std::optional<std::int32_t> quantity_precision;
  std::optional<double> price_increment;
  std::optional<double> lot_size;
  std::optional<double> multiplier;
  std::optional<bool> open;
  std::optional<std::string> trading_hours;
  // The broker's extra attributes (the borrow status among them).
  std::optional<TextMap> additional_fields;

  // An object or an array of the fields. Straight from text (a lookup reply):
  // read_json_text(text, &Instrument::read).
  static ReadResult<Instrument> deserialize(const nlohmann::json& value);
  static ReadResult<Instrument> read(const nlohmann::json& value, ReadContext& context);
  static ReadResult<Instrument> read(DocValue& value, ReadContext& context);

  friend bool operator==(const Instrument&, const Instrument&) = default;
};

void write_json(text::JsonWriter& out, const Instrument& instrument);

void append_debug(std::string& out, const Instrument& instrument);

}  // namespace kestrune::model
