#pragma once
// The session's cookies: name to value, no attributes. Every cookie the server sets is kept
// (a later value replaces an earlier one, nothing is ever removed) and all of them are sent
// back on every request.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "dxtrade/wire_log/http_header.h"

namespace kestrune::dxtrade {

// Ordered by name, so the Cookie header and the lines that show it are the same every time.
using CookieMap = std::map<std::string, std::string, std::less<>>;

// The map behind its mutex, shared by every request of a connection. The lock is held only
// to read or merge, never while a request is on the network.
class CookieJar {
 public:
  CookieJar() = default;
  explicit CookieJar(CookieMap cookies) : m_cookies(std::move(cookies)) {}

  template <class Work>
  decltype(auto) with_cookies(Work&& work) {
    std::lock_guard lock(m_mutex);
    return std::forward<Work>(work)(m_cookies);
  }

 private:
  std::mutex m_mutex;
  CookieMap m_cookies;
};

namespace auth {

// Takes the "name=value" before the first ";" of a Set-Cookie value (attributes ignored),
// both sides trimmed; a value without "=" is ignored.
void parse_set_cookie(CookieMap& cookies, std::string_view set_cookie);

// parse_set_cookie for every header named Set-Cookie (any letter case), in list order.
void merge_set_cookies(CookieMap& cookies, const HeaderList& headers);

}  // namespace auth
}  // namespace kestrune::dxtrade
