#pragma once
// What to suggest after a failed TWS connect, read from the client's error text.
#include <string>
#include <string_view>

namespace kestrune::ibkr {

// The hint to append (it begins with " — "), or the empty text. Case-sensitive; the first
// matching case wins.
std::string connect_hint(std::string_view error_text);

}  // namespace kestrune::ibkr
