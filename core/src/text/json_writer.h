#pragma once
// Streaming writer of compact JSON text into one growing buffer. Strings always come out
// as valid UTF-8 (invalid input bytes become U+FFFD); reals use the JSON real layout.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::text {

// A member name written in the code. It is checked when compiling, so writing it needs no
// escape scan.
class JsonName {
 public:
  template <std::size_t Size>
  consteval JsonName(const char (&name)[Size]) : m_text(name, Size - 1) {
    for (const char byte : m_text) {
      // Not a constant expression, so a name that would need escapes does not compile.
      if (byte < 0x20 || byte == '"' || byte == '\\') throw "member name needs escapes";
    }
  }

  std::string_view text() const { return m_text; }

 private:
  std::string_view m_text;
};

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : m_out(out) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(JsonName name);
  // A member name from data (a symbol, a broker's attribute name), escaped as needed.
  JsonWriter& data_key(std::string_view name);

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
