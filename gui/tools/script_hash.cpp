/*
 * Builds content-security-policy hash sources for scripts: line ends are brought to LF, the bytes
 * are hashed with OpenSSL's SHA-256, and the digest is Base64-encoded between quotes.
 */
#include "tools/script_hash.h"

#include <openssl/evp.h>

#include <array>
#include <cstddef>

namespace kestrune::tools {

std::string crlf_to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped only when an LF follows it, so a lone or trailing CR stays: "a\r\nb\r"
    // becomes "a\nb\r".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string sha256_source(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &digest_size, EVP_sha256(), nullptr);
  // Base64 of 32 bytes: 44 characters and the NUL EVP_EncodeBlock writes.
  std::array<unsigned char, 45> base64{};
  const int length = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest_size));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data()), static_cast<std::size_t>(length)) + "'";
}

std::string script_file_source(std::string_view script) { return sha256_source(crlf_to_lf(script)); }

}  // namespace kestrune::tools
