#include "model/value_rules.h"

#include <limits>

#include "model/lenient_value.h"

namespace kestrune::model {

namespace {

// Integers by their JSON kind: a float is the wrong kind, an integer out of range a wrong value.
template <class Integer>
ReadResult<Integer> read_integer(const nlohmann::json& value, std::string_view expected) {
  using Limits = std::numeric_limits<Integer>;
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(Limits::max())) return std::unexpected(invalid_value(value, expected));
    return static_cast<Integer>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < Limits::min() || number > Limits::max()) return std::unexpected(invalid_value(value, expected));
    return static_cast<Integer>(number);
  }
  return std::unexpected(invalid_type(value, expected));
}

}  // namespace

ReadResult<std::string> read_text(const nlohmann::json& value, ReadContext&) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get_ref<const std::string&>();
}

ReadResult<std::int64_t> read_i64(const nlohmann::json& value, ReadContext&) {
  return read_integer<std::int64_t>(value, "i64");
}

ReadResult<std::int32_t> read_i32(const nlohmann::json& value, ReadContext&) {
  return read_integer<std::int32_t>(value, "i32");
}

ReadResult<double> read_f64(const nlohmann::json& value, ReadContext&) {
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
  return value.get<double>();
}

ReadResult<bool> read_bool(const nlohmann::json& value, ReadContext&) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

ReadResult<nlohmann::json> read_any(const nlohmann::json& value, ReadContext&) { return value; }

ReadResult<std::optional<std::string>> read_lenient_text(const nlohmann::json& value, ReadContext&) {
  return lenient_text(value);
}

ReadResult<std::optional<double>> read_lenient_number(const nlohmann::json& value, ReadContext&) {
  return lenient_number(value);
}

ReadResult<std::optional<TextMap>> read_text_map(const nlohmann::json& value, ReadContext& context) {
  return optional_of<map_of<read_text>>(value, context);
}

ReadResult<std::optional<TextMap>> read_text_map(const nlohmann::json& value) {
  ReadContext context;
  return read_text_map(value, context);
}

}  // namespace kestrune::model
