/*
 * Finds the inline script text of an HTML page with a small forward scanner. The page's line ends
 * are normalised first. The main loop then skips comments, recognises a script start tag by its
 * case-insensitive name followed by a terminating character, and takes the text up to the next
 * closing script tag. Tag ends are found with quoted attribute values taken into account.
 */
#include "tools/html_scripts.h"

#include <cstddef>

namespace kestrune::tools {
namespace {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view prefix) {
  // Checks the remaining length first, so the loop never reads past the end.
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowered, so `prefix` must already be in lower case.
    if (lower_ascii(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// Where a tag name ends: the characters that may follow "<script" or "</script".
bool ends_tag_name(std::string_view text, std::size_t at) {
  if (at >= text.size()) return true;
  const char c = text[at];
  // "<scripts>" is no script tag, because 's' does not end the name.
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '/' || c == '>';
}

bool is_tag_at(std::string_view text, std::size_t at, std::string_view open_name) {
  return starts_with_ignoring_case(text, at, open_name) && ends_tag_name(text, at + open_name.size());
}

// The position just after the '>' that closes the tag starting at `at`; quoted attribute
// values may hold '>'.
std::size_t end_of_tag(std::string_view text, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  // A tag that is never closed runs to the end of the text.
  return text.size();
}

std::size_t find_script_end(std::string_view text, std::size_t from) {
  for (std::size_t i = text.find('<', from); i != std::string_view::npos; i = text.find('<', i + 1)) {
    if (is_tag_at(text, i, "</script")) return i;
  }
  return text.size();
}

std::string html_input_text(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '\r') {
      out += html[i];
    } else {
      out += '\n';
      // CR LF becomes one LF: "a\r\r\nb" becomes "a\n\nb".
      if (i + 1 < html.size() && html[i + 1] == '\n') ++i;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  const std::string text = html_input_text(html);
  std::vector<std::string> scripts;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    // An unclosed comment ends the scan, so no script after it is found.
    if (text.compare(at, 4, "<!--") == 0) {
      const std::size_t close = text.find("-->", at + 4);
      at = close == std::string::npos ? text.size() : close + 3;
    } else if (is_tag_at(text, at, "<script")) {
      const std::size_t content = end_of_tag(text, at);
      const std::size_t end = find_script_end(text, content);
      // Elements with no content add nothing.
      if (end > content) scripts.emplace_back(text, content, end - content);
      // Continues after the closing tag; without one, `end` is the text size and the scan ends.
      at = end_of_tag(text, end);
    } else {
      ++at;
    }
  }
  return scripts;
}

}  // namespace kestrune::tools
