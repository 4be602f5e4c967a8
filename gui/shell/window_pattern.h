#pragma once
// A pattern over window labels, as permission grants name the windows they cover: '*'
// stands for any run of characters, '?' for one character, every other character for
// itself (labels are compared byte for byte, letter case included).
#include <expected>
#include <string>
#include <string_view>

namespace kestrune::shell {

class WindowPattern {
 public:
  // Fails for an empty pattern, which could only match a label no window has.
  [[nodiscard]] static std::expected<WindowPattern, std::string> compile(std::string_view pattern);

  bool matches(std::string_view label) const;
  const std::string& text() const { return m_pattern; }

 private:
  explicit WindowPattern(std::string pattern) : m_pattern(std::move(pattern)) {}

  std::string m_pattern;
};

}  // namespace kestrune::shell
