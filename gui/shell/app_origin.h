#pragma once
// The origin the shell serves its pages from. Only pages of this origin may call commands
// or be navigated to.
#include <string_view>

namespace kestrune::shell {

inline constexpr std::string_view app_scheme = "kestrune";
// Every page address of the app starts with this text.
inline constexpr std::string_view app_origin_prefix = "kestrune://localhost/";

// Whether `uri` (as the web view normalises it) is a page of the app origin: scheme
// "kestrune", host "localhost", no user, no port.
inline bool is_app_page(std::string_view uri) { return uri.starts_with(app_origin_prefix); }

}  // namespace kestrune::shell
