/*
 * Draws the secret from getrandom, keeps it as hex, compares presented secrets without an early
 * exit on a mismatch, and writes the secret into the bridge script.
 */
#include "shell/frame_secret.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "shell/bridge_scripts.h"

namespace kestrune::shell {
namespace {

// The text in bridge.js that the secret replaces.
constexpr std::string_view secret_placeholder = "@FRAME_SECRET@";

}  // namespace

std::expected<FrameSecret, std::string> FrameSecret::generate() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      // An interrupted call is retried, and a short read continues filling from where it stopped.
      if (errno == EINTR) continue;
      return std::unexpected(std::string("Cannot draw random bytes: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  constexpr char hex_digits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) {
    // The high nibble comes first, so byte 0xA5 becomes "a5".
    hex += hex_digits[byte >> 4];
    hex += hex_digits[byte & 0x0F];
  }
  return FrameSecret(std::move(hex));
}

bool FrameSecret::matches(std::string_view presented) const {
  // Only the length, fixed at 32, can end the check early; otherwise every byte is compared.
  if (presented.size() != m_hex.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < m_hex.size(); ++i) {
    difference |= static_cast<unsigned char>(m_hex[i] ^ presented[i]);
  }
  return difference == 0;
}

std::string FrameSecret::bridge_script() const {
  std::string script(shell::bridge_script());
  // Only the first placeholder is replaced, and a script without one comes back unchanged.
  if (const auto at = script.find(secret_placeholder); at != std::string::npos) {
    script.replace(at, secret_placeholder.size(), m_hex);
  }
  return script;
}

}  // namespace kestrune::shell
