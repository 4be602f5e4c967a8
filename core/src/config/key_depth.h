#pragma once
// Finds keys with too many dot-separated parts before a TOML parser sees them: tens of
// thousands of parts in one table header or dotted key nest tables deep enough to overflow
// a parser's stack.
#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrune::config {

// One-based, the column counted in code points, as TOML parsers report places.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The place of the first dot that gives a key more than `max_parts` parts. Dots inside
// strings, quoted keys and comments are not counted. The count never falls short for a key
// that parses; text that is not TOML may be counted high, which only moves its error.
std::optional<TextPosition> find_overlong_key(std::string_view toml_text, std::size_t max_parts);

}  // namespace kestrune::config
