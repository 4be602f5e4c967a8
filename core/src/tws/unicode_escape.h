#pragma once
#include <string>
#include <string_view>

namespace kestrune::tws {

// The text with TWS's "\uXXXX" escapes (sent from server 153 on for non-ASCII text) turned
// into UTF-8; surrogate pairs are joined, and a lone surrogate or a malformed escape is kept
// as it stands.
std::string unescape_unicode(std::string_view text);

}  // namespace kestrune::tws
