#include "text/json_writer.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "text/real_format.h"
#include "text/utf8.h"

namespace kestrune::text {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

template <class Integer>
void append_integer(std::string& out, Integer value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out.append(buffer, end);
}

}  // namespace

void append_json_string(std::string& out, std::string_view value) {
  out += '"';
  std::size_t pos = 0;
  while (pos < value.size()) {
    // Copy the longest run that needs no escape in one append.
    std::size_t run = pos;
    while (run < value.size()) {
      const auto byte = static_cast<unsigned char>(value[run]);
      if (byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x80) break;
      ++run;
    }
    out.append(value.substr(pos, run - pos));
    pos = run;
    if (pos == value.size()) break;

    const auto byte = static_cast<unsigned char>(value[pos]);
    if (byte >= 0x80) {
      const std::size_t start = pos;
      if (next_scalar(value, pos)) {
        out.append(value.substr(start, pos - start));
      } else {
        append_utf8(out, replacement_character);
      }
      continue;
    }
    ++pos;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex_digits[byte >> 4];
        out += hex_digits[byte & 0xF];
    }
  }
  out += '"';
}

void JsonWriter::separate() {
  if (m_need_comma) m_out += ',';
  m_need_comma = true;
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  m_out += '{';
  m_need_comma = false;
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  m_out += '}';
  m_need_comma = true;
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  separate();
  m_out += '[';
  m_need_comma = false;
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  m_out += ']';
  m_need_comma = true;
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(m_out, name);
  m_out += ':';
  m_need_comma = false;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view value) {
  separate();
  append_json_string(m_out, value);
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  separate();
  append_integer(m_out, value);
  return *this;
}

JsonWriter& JsonWriter::unsigned_integer(std::uint64_t value) {
  separate();
  append_integer(m_out, value);
  return *this;
}

JsonWriter& JsonWriter::real(double value) {
  separate();
  append_real_json(m_out, value);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  separate();
  m_out += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  m_out += "null";
  return *this;
}

JsonWriter& JsonWriter::raw(const nlohmann::json& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::null:
    case Kind::discarded: return null();
    case Kind::boolean: return boolean(value.get<bool>());
    case Kind::number_integer: return integer(value.get<std::int64_t>());
    case Kind::number_unsigned: return unsigned_integer(value.get<std::uint64_t>());
    case Kind::number_float: return real(value.get<double>());
    case Kind::string: return string(value.get_ref<const std::string&>());
    case Kind::binary: return null();
    case Kind::array:
      begin_array();
      for (const auto& element : value) raw(element);
      return end_array();
    case Kind::object:
      // nlohmann's default object is a std::map: its iteration order is byte order.
      begin_object();
      for (const auto& [name, member] : value.items()) {
        key(name);
        raw(member);
      }
      return end_object();
  }
  return null();
}

JsonWriter& JsonWriter::string(const std::optional<std::string>& value) {
  return value ? string(std::string_view(*value)) : null();
}

JsonWriter& JsonWriter::integer(const std::optional<std::int64_t>& value) {
  return value ? integer(*value) : null();
}

JsonWriter& JsonWriter::integer(const std::optional<std::int32_t>& value) {
  return value ? integer(static_cast<std::int64_t>(*value)) : null();
}

JsonWriter& JsonWriter::real(const std::optional<double>& value) { return value ? real(*value) : null(); }

JsonWriter& JsonWriter::boolean(const std::optional<bool>& value) { return value ? boolean(*value) : null(); }

JsonWriter& JsonWriter::raw(const std::optional<nlohmann::json>& value) { return value ? raw(*value) : null(); }

std::string json_text(const nlohmann::json& value) {
  std::string out;
  JsonWriter(out).raw(value);
  return out;
}

}  // namespace kestrune::text
