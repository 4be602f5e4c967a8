#include "dxtrade/push/length_prefixed.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace kestrune::dxtrade::push {

namespace {

constexpr std::size_t max_length_digits = 9;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

enum class Scan { Done, EndOfFrame, Malformed };

// Reads `<digits>|` at `pos` and moves past it.
Scan read_length(std::string_view frame, std::size_t& pos, std::size_t& length) {
  length = 0;
  std::size_t digits = 0;
  while (pos < frame.size() && is_digit(frame[pos])) {
    if (++digits > max_length_digits) return Scan::Malformed;
    length = length * 10 + static_cast<std::size_t>(frame[pos] - '0');
    ++pos;
  }
  if (pos == frame.size()) return digits == 0 ? Scan::Malformed : Scan::EndOfFrame;
  if (digits == 0 || frame[pos] != '|') return Scan::Malformed;
  ++pos;
  return Scan::Done;
}

// The length of the run of ASCII bytes (one unit each) that `text` starts with, taken eight
// bytes at a time where it can be.
std::size_t ascii_run(std::string_view text) {
  constexpr std::uint64_t high_bits = 0x8080808080808080;
  std::size_t run = 0;
  for (std::uint64_t word = 0; run + sizeof word <= text.size(); run += sizeof word) {
    std::memcpy(&word, text.data() + run, sizeof word);
    if (word & high_bits) break;
  }
  while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
  return run;
}

// Moves `pos` past exactly `units` UTF-16 code units; malformed on invalid UTF-8 or when the
// last character would need more units than are left.
Scan skip_utf16_units(std::string_view frame, std::size_t& pos, std::size_t units) {
  while (units > 0) {
    if (pos == frame.size()) return Scan::EndOfFrame;
    const std::size_t ascii = ascii_run(frame.substr(pos, units));
    if (ascii > 0) {
      pos += ascii;
      units -= ascii;
      continue;
    }
    const auto scalar = text::next_scalar(frame, pos);
    if (!scalar) return Scan::Malformed;
    const std::size_t width = *scalar >= 0x10000 ? 2 : 1;
    if (width > units) return Scan::Malformed;
    units -= width;
  }
  return Scan::Done;
}

}  // namespace

std::optional<LengthPrefixedSplit> split_length_prefixed(std::string_view frame) {
  if (frame.empty()) return std::nullopt;
  LengthPrefixedSplit split;
  std::size_t pos = 0;
  while (pos < frame.size()) {
    const std::size_t run_start = pos;
    std::size_t length = 0;
    const Scan prefix = read_length(frame, pos, length);
    if (prefix == Scan::Malformed) return std::nullopt;
    // Digits alone are a run's start only after a complete message, as in atmosphere.js.
    if (prefix == Scan::EndOfFrame && split.messages.empty()) return std::nullopt;
    const std::size_t start = pos;
    const Scan body = prefix == Scan::Done ? skip_utf16_units(frame, pos, length) : Scan::EndOfFrame;
    if (body == Scan::Malformed) return std::nullopt;
    if (body == Scan::EndOfFrame) {
      split.unfinished = frame.substr(run_start);
      return split;
    }
    split.messages.push_back(frame.substr(start, pos - start));
  }
  return split;
}

}  // namespace kestrune::dxtrade::push
