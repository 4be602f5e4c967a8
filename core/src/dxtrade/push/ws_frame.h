#pragma once
// One text frame of the push WebSocket: Atmosphere length prefixes, the connection's
// tracking id and JSON envelopes, separated by '|'.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxtrade/push/decode_hooks.h"
#include "dxtrade/push/ws_message.h"

namespace kestrune::dxtrade::push {

struct ParsedFrame {
  // The first tracking-id piece of the frame.
  std::optional<std::string> tracking_id;
  // One message per envelope, in frame order.
  std::vector<WsMessage> messages;
  // The start of a length-prefixed message that the frame ends in; the next frame of the
  // socket completes it (PushFrameStream).
  std::string unfinished;
};

// Never fails. A frame made wholly of length-prefixed messages is split by the lengths, so
// that batched messages and a '|' inside a string survive, and the start of a message that
// it ends in is kept unread; each message that is not one envelope, and any other frame, is
// cut at every '|'. Of the pieces, empty and all-digit
// ones are skipped, the first 36-byte piece of hex digits and '-' is the tracking id, and
// the rest are read as envelopes; a piece that is not one is dropped without a word.
ParsedFrame parse_ws_frame(std::string_view text, const DecodeHooks& hooks = default_decode_hooks());

}  // namespace kestrune::dxtrade::push
