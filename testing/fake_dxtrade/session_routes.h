#pragma once
// The platform's session endpoints: the start page with its CSRF token, the login, and the
// account switch, each setting the cookies a real platform sets.
#include <string_view>

namespace kestrune::fake_dxtrade {

class FakeDxTrade;

inline constexpr std::string_view start_page_cookie = "DXTFID=fid-4e1a";
inline constexpr std::string_view login_session_cookie = "JSESSIONID=session-login-1";
inline constexpr std::string_view switched_session_cookie = "JSESSIONID=session-switched-2";

// GET / : the start page, with a CSRF meta tag and the DXTFID cookie.
// POST /api/auth/login : needs the DXTFID cookie (403 without); the configured user name and
//   password give {"loginInfoTO":{"successful":true}} and a JSESSIONID cookie, others
//   {"loginInfoTO":{"successful":false,…}}.
// POST /api/accounts/switch : 200 with a new JSESSIONID cookie.
void add_session_routes(FakeDxTrade& fake);

}  // namespace kestrune::fake_dxtrade
