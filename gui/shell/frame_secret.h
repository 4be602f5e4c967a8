#pragma once
// The secret that proves a call comes from the bridge in the top frame of the window's
// page. The message channel is open to every frame of the page, so a frame of any origin
// inside it could post a call; the secret is written only into the bridge, which the shell
// injects into the top frame of app pages alone, and is refused when missing or wrong.
#include <expected>
#include <string>
#include <string_view>

namespace kestrune::shell {

class FrameSecret {
 public:
  // 128 random bits from the system. Fails only when the system gives no random bytes.
  [[nodiscard]] static std::expected<FrameSecret, std::string> generate();

  // Compared in constant time, so the time taken tells nothing about the secret.
  bool matches(std::string_view presented) const;

  // bridge.js with this secret in place of its placeholder.
  std::string bridge_script() const;

 private:
  explicit FrameSecret(std::string hex) : m_hex(std::move(hex)) {}

  std::string m_hex;  // 32 lower-case hex digits: safe inside a script's string literal
};

}  // namespace kestrune::shell
