#pragma once
// Streaming writer of compact JSON text into one growing buffer. Strings always come out
// as valid UTF-8 (invalid input bytes become U+FFFD); reals use the JSON real layout.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::text {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : m_out(out) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view value);
  JsonWriter& string(const std::string& value) { return string(std::string_view(value)); }
  JsonWriter& string(const char* value) { return string(std::string_view(value)); }
  JsonWriter& integer(std::int64_t value);
  JsonWriter& unsigned_integer(std::uint64_t value);
  JsonWriter& real(double value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // A JSON value kept as received: object members in ascending byte order of their names.
  JsonWriter& raw(const nlohmann::json& value);

  // Absent values are written as null.
  JsonWriter& string(const std::optional<std::string>& value);
  JsonWriter& integer(const std::optional<std::int64_t>& value);
  JsonWriter& integer(const std::optional<std::int32_t>& value);
  JsonWriter& real(const std::optional<double>& value);
  JsonWriter& boolean(const std::optional<bool>& value);
  JsonWriter& raw(const std::optional<nlohmann::json>& value);

  std::string& out() { return m_out; }

 private:
  void separate();

  std::string& m_out;
  bool m_need_comma = false;
};

// A JSON string literal with its quotes.
void append_json_string(std::string& out, std::string_view value);

// Compact JSON text of a value, as the writer writes it.
std::string json_text(const nlohmann::json& value);

}  // namespace kestrune::text
