#pragma once
// The fixed, browser-like header lists of the session, each in the order a browser sends
// them. Every header of a list is sent even when its value is empty.
#include <string_view>

#include "dxtrade/wire_log/http_header.h"

namespace kestrune::dxtrade {

// The 16 headers of every REST call.
HeaderList rest_headers(std::string_view base_url, std::string_view csrf_token, std::string_view tracking_id,
                        std::string_view cookie);
// The REST list without X-CSRF-Token and X-Atmosphere-tracking-id (14).
HeaderList login_headers(std::string_view base_url, std::string_view cookie);
// The REST list without X-Atmosphere-tracking-id (15).
HeaderList account_switch_headers(std::string_view base_url, std::string_view csrf_token, std::string_view cookie);
// The 11 headers of a browser navigating to the start page: no cookie, origin or referer.
HeaderList start_page_headers();

}  // namespace kestrune::dxtrade
