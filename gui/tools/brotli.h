#pragma once
// Brotli (RFC 7932) compression of the embedded files, at the highest quality: it runs once
// per build, and the program carries the result.
#include <expected>
#include <string>
#include <string_view>

namespace kestrune::tools {

// The Brotli stream, or the reason it could not be made.
std::expected<std::string, std::string> brotli_compress(std::string_view bytes);

}  // namespace kestrune::tools
