#pragma once
// The secrets that never appear in clear in a wire line. Each is replaced by "***" before
// the line is rendered; what is sent and what callers get back is untouched.
#include <string>
#include <string_view>

namespace kestrune::dxtrade {

inline constexpr std::string_view masked_value = "***";

// Cookie, Set-Cookie and X-CSRF-Token, in any letter case.
bool is_secret_header(std::string_view name);

// Every string value of a member named "password" in JSON text becomes "***".
std::string mask_password_members(std::string_view json_text);

// The start page's CSRF token (see csrf_token.h) becomes "***".
std::string mask_csrf_token(std::string_view page);

}  // namespace kestrune::dxtrade
