#pragma once
// Atmosphere's message-size tracking: a frame may carry several messages, each written as
// its length in UTF-16 code units (as a browser counts a string), '|', and the message. A
// frame may end inside a message, which the next frame of the socket completes.
#include <optional>
#include <string_view>
#include <vector>

namespace kestrune::dxtrade::push {

struct LengthPrefixedSplit {
  // The complete messages, in order.
  std::vector<std::string_view> messages;
  // The start of a further message that the frame ends in (its length digits, and its '|'
  // and first characters if they came); empty when the frame ends after a message.
  std::string_view unfinished;
};

// The split of a frame that consists of `<length>|<message>` runs (one to nine decimal
// digits, then exactly that many UTF-16 code units, none split), the last of which may be
// cut short by the end of the frame once a message or the run's '|' has been read; nothing
// when the frame is empty, not valid UTF-8, or not such runs.
std::optional<LengthPrefixedSplit> split_length_prefixed(std::string_view frame);

}  // namespace kestrune::dxtrade::push
