/*
 * Builds the header lists the session sends, with the client hints of Chrome 133 on Linux.
 * rest_headers holds the full list. The login and account-switch lists are cut from it by name, so
 * they keep its order and values. The start page list is built separately.
 */
#include "dxtrade/browser_headers.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace kestrune::dxtrade {
namespace {

// Shared by the REST and start page lists, so both announce the same browser, language and
// encodings.
constexpr std::string_view client_hints_brands = R"("Not(A:Brand";v="99", "Google Chrome";v="133", "Chromium";v="133")";
constexpr std::string_view client_hints_platform = R"("Linux")";
constexpr std::string_view accept_language = "en-US,en;q=0.9";
constexpr std::string_view accept_encoding = "gzip, deflate, br, zstd";

// Removes each header whose name equals one of `names` and keeps the rest in order; a name that is
// not present removes nothing.
HeaderList without(HeaderList headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers,
                [&](const HttpHeader& header) { return std::ranges::find(names, header.name) != names.end(); });
  return headers;
}

}  // namespace

HeaderList rest_headers(std::string_view base_url, std::string_view csrf_token, std::string_view tracking_id,
                        std::string_view cookie) {
  return {
      {"Content-Type", "application/json; charset=UTF-8"},
      {"Accept", "*/*"},
      {"Accept-Language", std::string(accept_language)},
      {"Accept-Encoding", std::string(accept_encoding)},
      {"X-Requested-With", "XMLHttpRequest"},
      {"X-CSRF-Token", std::string(csrf_token)},
      {"X-Atmosphere-tracking-id", std::string(tracking_id)},
      {"Sec-CH-UA", std::string(client_hints_brands)},
      {"Sec-CH-UA-Mobile", "?0"},
      {"Sec-CH-UA-Platform", std::string(client_hints_platform)},
      {"Sec-Fetch-Dest", "empty"},
      {"Sec-Fetch-Mode", "cors"},
      {"Sec-Fetch-Site", "same-origin"},
      {"Origin", std::string(base_url)},
      {"Referer", std::string(base_url) + "/"},
      {"Cookie", std::string(cookie)},
  };
}

HeaderList login_headers(std::string_view base_url, std::string_view cookie) {
  // The empty token and tracking id are passed only to be removed, which leaves 14 headers in REST
  // order.
  return without(rest_headers(base_url, "", "", cookie), {"X-CSRF-Token", "X-Atmosphere-tracking-id"});
}

HeaderList account_switch_headers(std::string_view base_url, std::string_view csrf_token, std::string_view cookie) {
  return without(rest_headers(base_url, csrf_token, "", cookie), {"X-Atmosphere-tracking-id"});
}

HeaderList start_page_headers() {
  return {
      {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8"},
      {"Accept-Language", std::string(accept_language)},
      {"Accept-Encoding", std::string(accept_encoding)},
      {"Sec-CH-UA", std::string(client_hints_brands)},
      {"Sec-CH-UA-Mobile", "?0"},
      {"Sec-CH-UA-Platform", std::string(client_hints_platform)},
      {"Sec-Fetch-Dest", "document"},
      {"Sec-Fetch-Mode", "navigate"},
      {"Sec-Fetch-Site", "none"},
      {"Sec-Fetch-User", "?1"},
      {"Upgrade-Insecure-Requests", "1"},
  };
}

}  // namespace kestrune::dxtrade
