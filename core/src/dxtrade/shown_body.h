#pragma once
#include <string>
#include <string_view>

namespace kestrune::dxtrade {

// A reply body as a debug line shows it: its first 500 characters, on one line.
std::string shown_body(std::string_view body);

}  // namespace kestrune::dxtrade
