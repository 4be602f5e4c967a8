#pragma once
// Atmosphere's message-size tracking: a frame may carry several messages, each written as
// its length in UTF-16 code units (as a browser counts a string), '|', and the message.
#include <optional>
#include <string_view>
#include <vector>

namespace kestrune::dxtrade::push {

// The messages of a frame that consists wholly of `<length>|<message>` runs (one to nine
// decimal digits, then exactly that many UTF-16 code units, none split), in order; nothing
// when the frame is empty, not valid UTF-8, or not exactly such runs.
std::optional<std::vector<std::string_view>> split_length_prefixed(std::string_view frame);

}  // namespace kestrune::dxtrade::push
