#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune::dxtrade {

// What the pre-trade check answered, as one "[order]" line: the buying-power figures when
// the body is an object with a numeric "resultingBP", else the status and the body's first
// 500 characters.
std::string pre_check_line(std::uint16_t status, std::string_view body);

}  // namespace kestrune::dxtrade
