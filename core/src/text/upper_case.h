#pragma once
// Upper-casing of symbols and queries typed by the trader.
#include <string>
#include <string_view>

namespace kestrune::text {

// The full Unicode upper-case mapping, character by character, in the root locale: one
// character may become several ("ß" becomes "SS") and nothing is trimmed. The process
// locale and ICU's default locale never change the result (a Turkish "i" still becomes
// "I"). Invalid UTF-8 sequences become U+FFFD.
std::string to_upper_case(std::string_view text);

}  // namespace kestrune::text
