/*
 * Builds the one-line messages the record readers fail with. describe_value names the value that
 * was found, and the invalid_type and invalid_value helpers combine that name with what the caller
 * expected. The length and field helpers put a count or a key into the same fixed wording.
 */
#include "model/read_error.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "text/debug_text.h"
#include "text/real_format.h"

namespace kestrune::model {

std::string describe_value(const nlohmann::json& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::null:
    // A discarded value is named the same as null.
    case Kind::discarded: return "null";
    case Kind::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Kind::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Kind::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Kind::number_float: {
      const double real = value.get<double>();
      std::string digits = text::real_plain(real);
      // A finite real whose digits have no point gets ".0" appended, so it never reads like an
      // integer: 5.0 reads `5.0`. Infinity and NaN keep the text real_plain gives them.
      if (std::isfinite(real) && digits.find('.') == std::string::npos) digits += ".0";
      return "floating point `" + digits + "`";
    }
    case Kind::string: return "string " + text::debug_quoted(value.get_ref<const std::string&>());
    case Kind::binary: return "byte array";
    case Kind::array: return "sequence";
    case Kind::object: return "map";
  }
  // Reached only for a type value outside the enumerators above.
  return "null";
}

ReadError invalid_type(const nlohmann::json& found, std::string_view expected) {
  return {"invalid type: " + describe_value(found) + ", expected " + std::string(expected)};
}

ReadError invalid_value(const nlohmann::json& found, std::string_view expected) {
  return {"invalid value: " + describe_value(found) + ", expected " + std::string(expected)};
}

// For example, invalid_length(3, "fewer elements in array") gives "invalid length 3, expected
// fewer elements in array".
ReadError invalid_length(std::size_t length, std::string_view expected) {
  return {"invalid length " + std::to_string(length) + ", expected " + std::string(expected)};
}

ReadError duplicate_field(std::string_view key) { return {"duplicate field `" + std::string(key) + "`"}; }

ReadError missing_field(std::string_view key) { return {"missing field `" + std::string(key) + "`"}; }

}  // namespace kestrune::model
