#include "text/json_writer.h"

#include <algorithm>
#include <array>
#include <bit>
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

// The word tricks below put the first byte of a text in the low byte of a word.
static_assert(std::endian::native == std::endian::little);

std::uint64_t load_word(const char* data) {
  std::uint64_t word;
  std::memcpy(&word, data, 8);
  return word;
}

// A text of 1…7 bytes in the low bytes of a word and plain bytes above it, read with two
// overlapping loads: copying it through memory first stalls the load that follows.
std::uint64_t load_short(const char* data, std::size_t size) {
  std::uint64_t word;
  if (size >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, data, 4);
    std::memcpy(&high, data + size - 4, 4);
    word = low | (std::uint64_t{high} << (8 * (size - 4)));
  } else if (size >= 2) {
    std::uint16_t low, high;
    std::memcpy(&low, data, 2);
    std::memcpy(&high, data + size - 2, 2);
    word = low | (std::uint64_t{high} << (8 * (size - 2)));
  } else {
    word = static_cast<unsigned char>(data[0]);
  }
  constexpr std::uint64_t plain_padding = 'a' * 0x0101010101010101ULL;
  return word | (plain_padding << (8 * size));
}

// Writes [,]"value"[:] and returns true when every byte of `value` is plain; otherwise
// writes nothing and returns false. Bytes are checked and copied a word at a time in one
// pass, with no byte-by-byte loop.
bool append_if_plain(std::string& out, bool comma, std::string_view value, bool colon) {
  bool plain = true;
  // A short text's word may spill up to seven bytes past it; those past the end are dropped.
  append_in_place(out, value.size() + 4 + 7, [&](char* const start) {
    char* at = start;
    if (comma) *at++ = ',';
    *at++ = '"';
    // Stores a word of the text at `offset`, or clears `plain` when the word is not plain.
    const auto copy_if_plain = [&](std::uint64_t word, std::size_t offset) {
      if (special_bytes(word) != 0) return plain = false;
      std::memcpy(at + offset, &word, 8);
      return true;
    };
    const std::size_t size = value.size();
    if (size < 8) {
      if (size > 0 && !copy_if_plain(load_short(value.data(), size), 0)) return start;
    } else {
      std::size_t done = 0;
      for (; done + 8 <= size; done += 8) {
        if (!copy_if_plain(load_word(value.data() + done), done)) return start;
      }
      // The rest as the last eight bytes, which overlap some already copied.
      if (done < size && !copy_if_plain(load_word(value.data() + size - 8), size - 8)) return start;
    }
    at += size;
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
