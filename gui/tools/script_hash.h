#pragma once
// Hash sources of the content-security policy ("'sha256-<Base64>'") for scripts.
#include <string>
#include <string_view>

namespace kestrune::tools {

// Every CR LF pair turned into a single LF; other characters unchanged.
std::string crlf_to_lf(std::string_view text);

// The hash source of exactly these bytes: a single quote, "sha256-", the Base64 form of
// the SHA-256 digest, a single quote (53 characters).
std::string sha256_source(std::string_view text);

// The hash source of a script file, taken over its LF form whatever line ends it was
// written with.
std::string script_file_source(std::string_view script);

}  // namespace kestrune::tools
