#pragma once
// Reading records straight from JSON text. Unlike a tree, the text still shows a key given
// twice, so a record fails on it ("duplicate field `x`") while a map keeps the last value;
// and every error names where it was found: " at line L column C" (1-based line, column
// counted in bytes from the start of the line). The text is read once, with simdjson; a
// text that is not valid JSON is walked again by nlohmann's parser, whose words name the fault.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "model/read_context.h"
#include "model/read_error.h"

namespace kestrune::model {

inline constexpr std::size_t max_text_depth = max_document_depth;

// A tree parsed from text with the positions of its values. Not copyable: the positions
// refer to the tree's own storage.
struct ParsedText {
  nlohmann::json value;
  SourcePositions positions;

  ParsedText() = default;
  ParsedText(ParsedText&&) = default;
  ParsedText& operator=(ParsedText&&) = default;
  ParsedText(const ParsedText&) = delete;
  ParsedText& operator=(const ParsedText&) = delete;
};

// One JSON value: only JSON's whitespace (space, tab, line feed, carriage return) may surround
// it, so a byte order mark before it or a zero byte after it is an error as anything else is;
// containers nest at most max_text_depth deep.
ReadResult<ParsedText> parse_json_text(std::string_view text);

// " at line L column C" for a byte offset into `text`.
std::string position_suffix(std::string_view text, std::size_t offset);

// Reads one value of `text` with `read` (a rule, such as Instrument::deserialize).
template <class T>
ReadResult<T> read_json_text(std::string_view text, ReadResult<T> (*read)(const nlohmann::json&, ReadContext&)) {
  auto parsed = parse_json_text(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  ReadContext context(parsed->positions);
  auto result = read(parsed->value, context);
  if (!result) {
    const std::size_t at = context.error_at().value_or(parsed->positions.root_at());
    return std::unexpected(ReadError{result.error().message + position_suffix(text, at)});
  }
  return result;
}

}  // namespace kestrune::model
