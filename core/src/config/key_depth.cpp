#include "config/key_depth.h"

namespace kestrune::config {
namespace {

class KeyScanner {
 public:
  explicit KeyScanner(std::string_view text) : m_text(text) {}

  std::optional<TextPosition> find_overlong_key(std::size_t max_parts) {
    // Dots since the last character that ends a key: within one line, a key's parts are
    // separated only by dots, spaces and tabs, and a key always ends at one of these.
    std::size_t dots = 0;
    while (!at_end()) {
      switch (m_text[m_pos]) {
        case '.':
          if (++dots >= max_parts) return position();
          step();
          break;
        case '"':
        case '\'':
          skip_string();
          break;
        case '#':
          while (!at_end() && m_text[m_pos] != '\n') step();
          break;
        case '\n':
        case '=':
        case ',':
        case '[':
        case ']':
        case '{':
        case '}':
          dots = 0;
          step();
          break;
        default:
          step();
      }
    }
    return std::nullopt;
  }

 private:
  bool at_end() const { return m_pos >= m_text.size(); }

  bool at_triple(char quote) const {
    return m_text.size() - m_pos >= 3 && m_text[m_pos] == quote && m_text[m_pos + 1] == quote &&
           m_text[m_pos + 2] == quote;
  }

  void step() {
    if (m_text[m_pos] == '\n') {
      ++m_line;
      m_line_start = m_pos + 1;
    }
    ++m_pos;
  }

  // A string from its opening quote to past its closing one. A one-line string also ends at
  // a line break (the parser refuses it there); a multi-line string ends at the first run of
  // three or more quotes, which takes up to two quotes of the content with it. Only basic
  // strings ("…") have escapes; literal ones ('…') do not.
  void skip_string() {
    const char quote = m_text[m_pos];
    const bool escapes = quote == '"';
    const bool multi_line = at_triple(quote);
    m_pos += multi_line ? 3 : 1;
    while (!at_end()) {
      const char c = m_text[m_pos];
      if (!multi_line && c == '\n') return;
      if (escapes && c == '\\') {
        step();
        if (!at_end() && (multi_line || m_text[m_pos] != '\n')) step();
      } else if (multi_line && at_triple(quote)) {
        while (!at_end() && m_text[m_pos] == quote) step();
        return;
      } else {
        step();
        if (!multi_line && c == quote) return;
      }
    }
  }

  TextPosition position() const {
    std::size_t column = 1;
    for (std::size_t index = m_line_start; index < m_pos; ++index) {
      if ((static_cast<unsigned char>(m_text[index]) & 0xC0) != 0x80) ++column;
    }
    return {m_line, column};
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::size_t m_line = 1;
  std::size_t m_line_start = 0;
};

}  // namespace

std::optional<TextPosition> find_overlong_key(std::string_view toml_text, std::size_t max_parts) {
  return KeyScanner(toml_text).find_overlong_key(max_parts);
}

}  // namespace kestrune::config
