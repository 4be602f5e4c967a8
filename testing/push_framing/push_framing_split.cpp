// Reads a JSON array of the frame texts of one socket on standard input and writes, for
// each frame, how the push decoding splits it after the message that the frames before it
// left unfinished: {"tracking_id": text or null, "payloads": the complete length-prefixed
// messages or null, "messages": how many envelopes it decoded}, as one JSON array.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "dxtrade/push/length_prefixed.h"
#include "dxtrade/push/push_frame_stream.h"
#include "dxtrade/push/ws_frame.h"
#include "text/json_writer.h"

int main() {
  using namespace kestrune;
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const auto frames = nlohmann::json::parse(input, nullptr, false);
  if (!frames.is_array()) {
    std::cerr << "expected a JSON array of frame texts\n";
    return 2;
  }

  std::string out;
  text::JsonWriter writer(out);
  dxtrade::push::PushFrameStream stream;
  writer.begin_array();
  for (const auto& frame : frames) {
    const auto& received = frame.get_ref<const std::string&>();
    const std::string text = std::string(stream.unfinished()) + received;
    const auto parsed = stream.read(received);
    writer.begin_object();
    writer.key("tracking_id").string(parsed.tracking_id);
    writer.key("payloads");
    if (const auto split = dxtrade::push::split_length_prefixed(text)) {
      writer.begin_array();
      for (const auto payload : split->messages) writer.string(payload);
      writer.end_array();
    } else {
      writer.null();
    }
    writer.key("messages").integer(static_cast<std::int64_t>(parsed.messages.size()));
    writer.end_object();
  }
  writer.end_array();
  std::cout << out << '\n';
  return 0;
}
