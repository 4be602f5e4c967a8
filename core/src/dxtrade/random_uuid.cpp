/*
 * Draws 16 bytes from getrandom, sets the version-4 and variant bits, and formats a UUID as
 * hyphenated lower-case hexadecimal text.
 */
#include "dxtrade/random_uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace kestrune::dxtrade {

broker::Result<Uuid> random_uuid_v4() {
  Uuid uuid{};
  std::size_t filled = 0;
  while (filled < uuid.size()) {
    // getrandom can return fewer bytes than asked for, so the loop resumes at `filled`; an EINTR
    // interruption simply retries.
    const ssize_t got = getrandom(uuid.data() + filled, uuid.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(
          broker::BrokerError::http(std::string("Cannot draw random bytes: ") + std::strerror(errno)));
    }
    filled += static_cast<std::size_t>(got);
  }
  // The high nibble of byte 6 becomes 4, so the 15th character of the text form is always '4'.
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);  // version 4
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return uuid;
}

std::string uuid_text(const Uuid& uuid) {
  constexpr char hex_digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 split the 32 hex digits into groups of 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex_digits[uuid[i] >> 4];
    text += hex_digits[uuid[i] & 0x0F];
  }
  return text;
}

}  // namespace kestrune::dxtrade
