#pragma once
// The text frames of one push socket, read in order. Like the Atmosphere client, it
// completes a length-prefixed message that one frame ends in from the frames after it.
#include <cstddef>
#include <string>
#include <string_view>

#include "dxtrade/push/decode_hooks.h"
#include "dxtrade/push/ws_frame.h"

namespace kestrune::dxtrade::push {

class PushFrameStream {
 public:
  // The WebSocket client's own message limit.
  static constexpr std::size_t default_max_unfinished_bytes = 16 * 1024 * 1024;

  explicit PushFrameStream(std::size_t max_unfinished_bytes = default_max_unfinished_bytes)
      : m_max_unfinished_bytes(max_unfinished_bytes) {}

  // The frame read after the unfinished message held from the frames before it. An
  // unfinished message that grows beyond the limit is dropped with a diagnostic line, so a
  // wrong length cannot hold memory or swallow the rest of the stream.
  ParsedFrame read(std::string_view frame, const DecodeHooks& hooks = default_decode_hooks());

  // The start of a message held for the next frame.
  std::string_view unfinished() const { return m_unfinished; }

 private:
  std::size_t m_max_unfinished_bytes;
  std::string m_unfinished;
};

}  // namespace kestrune::dxtrade::push
