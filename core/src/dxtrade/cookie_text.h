#pragma once
// The Cookie header text of the jar, and the diagnostic that lists the cookie names (never
// their values).
#include <string>
#include <string_view>
#include <vector>

#include "dxtrade/cookie_jar.h"

namespace kestrune::dxtrade {

std::string format_name_value(std::string_view name, std::string_view value);
std::string cookie_pair_text(const CookieMap::value_type& entry);
// Splits at every "; ".
std::vector<std::string_view> split_cookie_header(std::string_view cookie_header);
// The text before the first "=" (the whole piece when there is none).
std::string_view cookie_name(std::string_view piece);

// The names as the Cookie header lists them; an empty jar gives one empty name.
std::vector<std::string> cookie_names(const CookieMap& cookies);

// "[sls] Cookie keys: ["a", "b"] (len=N)", N the Cookie text's length in bytes.
std::string format_cookie_keys_line(const CookieMap& cookies);
void log_cookie_keys(const CookieMap& cookies);

namespace auth {

// Every cookie as "name=value", joined with "; "; empty for an empty jar.
std::string cookie_header(const CookieMap& cookies);

}  // namespace auth
}  // namespace kestrune::dxtrade
