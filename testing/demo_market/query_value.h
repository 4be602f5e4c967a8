#pragma once
// One value of a request target's query, percent-decoded.
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::demo_market {

// The first value of `name` in the query of `target`, or nothing; '+' stays '+' (the client
// encodes a space as %20).
std::optional<std::string> query_value(std::string_view target, std::string_view name);

}  // namespace kestrune::demo_market
