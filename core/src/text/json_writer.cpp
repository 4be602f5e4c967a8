#include "text/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

#include "text/append_in_place.h"
#include "text/real_format.h"
#include "text/utf8.h"

namespace kestrune::text {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

template <class Integer>
void append_integer(std::string& out, Integer value) {
  // A sign and 20 digits at most.
  constexpr std::size_t longest = 21;
  append_in_place(out, longest, [value](char* at) { return std::to_chars(at, at + longest, value).ptr; });
}

// Bytes that go into a JSON string unchanged: printable ASCII other than '"' and '\\'.
constexpr auto plain_bytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

void append_escaped(std::string& out, std::string_view value) {
  std::size_t pos = 0;
  while (pos < value.size()) {
    std::size_t run = pos;
    while (run < value.size() && plain_bytes[static_cast<unsigned char>(value[run])]) ++run;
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
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex_digits[byte >> 4];
        out += hex_digits[byte & 0xF];
    }
  }
}

// Non-zero when one of the eight bytes of `word` is not plain.
std::uint64_t special_bytes(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  const auto has_zero_byte = [](std::uint64_t bytes) { return (bytes - ones) & ~bytes & highs; };
  return (word & highs) | ((word - 0x20 * ones) & ~word & highs) | has_zero_byte(word ^ ('"' * ones)) |
         has_zero_byte(word ^ ('\\' * ones));
}

// A word of plain bytes, to pad a last piece shorter than eight bytes.
constexpr std::uint64_t plain_padding = 'a' * 0x0101010101010101ULL;

// Writes [,]"value"[:] and returns true when every byte of `value` is plain; otherwise
// writes nothing and returns false. Bytes are checked and copied eight at a time, so the
// common short text takes no byte-by-byte loop.
bool append_if_plain(std::string& out, bool comma, std::string_view value, bool colon) {
  bool plain = true;
  // The last word may spill up to seven bytes past the text; those past the end are dropped.
  append_in_place(out, value.size() + 4 + 7, [&](char* const start) {
    char* at = start;
    if (comma) *at++ = ',';
    *at++ = '"';
    // Stores a word of the text, or clears `plain` at the first word that is not.
    const auto copy_if_plain = [&](std::uint64_t word, std::size_t done) {
      if (special_bytes(word) != 0) return plain = false;
      std::memcpy(at + done, &word, 8);
      return true;
    };
    std::size_t done = 0;
    for (; done + 8 <= value.size(); done += 8) {
      std::uint64_t word;
      std::memcpy(&word, value.data() + done, 8);
      if (!copy_if_plain(word, done)) return start;
    }
    if (done < value.size()) {
      std::uint64_t word = plain_padding;
      std::memcpy(&word, value.data() + done, value.size() - done);
      if (!copy_if_plain(word, done)) return start;
    }
    at += value.size();
    *at++ = '"';
    if (colon) *at++ = ':';
    return at;
  });
  return plain;
}

// [,] the quoted string [:].
void append_string(std::string& out, bool comma, std::string_view value, bool colon) {
  if (append_if_plain(out, comma, value, colon)) return;
  if (comma) out += ',';
  out += '"';
  append_escaped(out, value);
  out += '"';
  if (colon) out += ':';
}

}  // namespace

void append_json_string(std::string& out, std::string_view value) { append_string(out, false, value, false); }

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

JsonWriter& JsonWriter::key(JsonName name) {
  append_in_place(m_out, name.text().size() + 4, [&, comma = m_need_comma](char* at) {
    if (comma) *at++ = ',';
    *at++ = '"';
    std::memcpy(at, name.text().data(), name.text().size());
    at += name.text().size();
    *at++ = '"';
    *at++ = ':';
    return at;
  });
  m_need_comma = false;
  return *this;
}

JsonWriter& JsonWriter::data_key(std::string_view name) {
  append_string(m_out, m_need_comma, name, true);
  m_need_comma = false;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view value) {
  append_string(m_out, m_need_comma, value, false);
  m_need_comma = true;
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
    case Kind::discarded:
      return null();
    case Kind::boolean:
      return boolean(value.get<bool>());
    case Kind::number_integer:
      return integer(value.get<std::int64_t>());
    case Kind::number_unsigned:
      return unsigned_integer(value.get<std::uint64_t>());
    case Kind::number_float:
      return real(value.get<double>());
    case Kind::string:
      return string(value.get_ref<const std::string&>());
    case Kind::binary:
      return null();
    case Kind::array:
      begin_array();
      for (const auto& element : value) raw(element);
      return end_array();
    case Kind::object:
      // nlohmann's default object is a std::map: its iteration order is byte order.
      begin_object();
      for (const auto& [name, member] : value.items()) {
        data_key(name);
        raw(member);
      }
      return end_object();
  }
  return null();
}

JsonWriter& JsonWriter::string(const std::optional<std::string>& value) {
  return value ? string(std::string_view(*value)) : null();
}

JsonWriter& JsonWriter::integer(const std::optional<std::int64_t>& value) { return value ? integer(*value) : null(); }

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
