// Feeds arbitrary bytes to the TWS frame reader and the reply decoder at every supported
// server version, and checks what holds for every input: frames come out whole and within
// the limit, and decoding either reads a reply or reports the message as malformed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tws/frame.h"
#include "tws/replies.h"
#include "tws/server_version.h"
#include "tws/unicode_escape.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrune::tws;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The first byte picks the server version and how the bytes are cut into reads.
  const int version = server_version::min_supported +
                      (size ? data[0] % (server_version::max_supported - server_version::min_supported + 1) : 0);
  const std::size_t step = size ? 1 + data[size - 1] % 64 : 1;

  FrameBuffer buffer;
  std::size_t framed = 0;
  for (std::size_t at = 0; at < input.size(); at += step) {
    buffer.append(input.substr(at, step));
    for (;;) {
      auto frame = buffer.next();
      if (!frame) {
        check(frame.error().size > max_frame_size);
        return 0;
      }
      if (!*frame) break;
      check((*frame)->size() <= max_frame_size);
      framed += 4 + (*frame)->size();
      check(framed <= input.size());
      (void)decode_reply(version, **frame);
    }
  }
  // The whole input as one payload, too, so the decoders see it without a length prefix.
  (void)decode_reply(version, input);
  (void)unescape_unicode(input);
  return 0;
}
