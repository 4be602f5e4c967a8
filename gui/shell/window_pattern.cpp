#include "shell/window_pattern.h"

namespace kestrune::shell {

std::expected<WindowPattern, std::string> WindowPattern::compile(std::string_view pattern) {
  if (pattern.empty()) return std::unexpected(std::string("A window pattern must not be empty"));
  return WindowPattern(std::string(pattern));
}

// Greedy matching with one back-track point: on a mismatch, the last '*' takes one more
// character. Linear in practice and never recursive, whatever the label.
bool WindowPattern::matches(std::string_view label) const {
  const std::string_view pattern = m_pattern;
  std::size_t p = 0;
  std::size_t l = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_label = 0;
  while (l < label.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == label[l]))) {
      ++p;
      ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_label = l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++star_label;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace kestrune::shell
