#include "dxtrade/push/length_prefixed.h"

#include <cstddef>

#include "text/utf8.h"

namespace kestrune::dxtrade::push {

namespace {

constexpr std::size_t max_length_digits = 9;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// Reads `<digits>|` at `pos` and moves past it.
std::optional<std::size_t> read_length(std::string_view frame, std::size_t& pos) {
  std::size_t length = 0;
  std::size_t digits = 0;
  while (pos < frame.size() && is_digit(frame[pos])) {
    if (++digits > max_length_digits) return std::nullopt;
    length = length * 10 + static_cast<std::size_t>(frame[pos] - '0');
    ++pos;
  }
  if (digits == 0 || pos == frame.size() || frame[pos] != '|') return std::nullopt;
  ++pos;
  return length;
}

// Moves `pos` past exactly `units` UTF-16 code units; fails at the end of the frame, on
// invalid UTF-8, or when the last character would need more units than are left.
bool skip_utf16_units(std::string_view frame, std::size_t& pos, std::size_t units) {
  while (units > 0) {
    if (pos == frame.size()) return false;
    const auto byte = static_cast<unsigned char>(frame[pos]);
    if (byte < 0x80) {
      ++pos;
      --units;
      continue;
    }
    const auto scalar = text::next_scalar(frame, pos);
    if (!scalar) return false;
    const std::size_t width = *scalar >= 0x10000 ? 2 : 1;
    if (width > units) return false;
    units -= width;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string_view>> split_length_prefixed(std::string_view frame) {
  if (frame.empty()) return std::nullopt;
  std::vector<std::string_view> messages;
  std::size_t pos = 0;
  while (pos < frame.size()) {
    const auto length = read_length(frame, pos);
    if (!length) return std::nullopt;
    const std::size_t start = pos;
    if (!skip_utf16_units(frame, pos, *length)) return std::nullopt;
    messages.push_back(frame.substr(start, pos - start));
  }
  return messages;
}

}  // namespace kestrune::dxtrade::push
