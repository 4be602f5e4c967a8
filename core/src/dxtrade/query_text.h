#pragma once
#include <string>
#include <string_view>

namespace kestrune::dxtrade {

// A value put into a URL query: every byte but the unreserved characters (letters, digits,
// "-", ".", "_", "~") as %XX, so a value can never add a parameter or change the path.
std::string encode_query_value(std::string_view value);

}  // namespace kestrune::dxtrade
