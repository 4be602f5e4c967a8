// Reads a JSON array of frame texts on standard input and writes, for each frame, how the
// push decoding splits it: {"tracking_id": text or null, "payloads": the length-prefixed
// messages or null, "messages": how many envelopes it decoded}, as one JSON array.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "dxtrade/push/length_prefixed.h"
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
  writer.begin_array();
  for (const auto& frame : frames) {
    const auto& text = frame.get_ref<const std::string&>();
    const auto parsed = dxtrade::push::parse_ws_frame(text);
    writer.begin_object();
    writer.key("tracking_id").string(parsed.tracking_id);
    writer.key("payloads");
    if (const auto payloads = dxtrade::push::split_length_prefixed(text)) {
      writer.begin_array();
      for (const auto payload : *payloads) writer.string(payload);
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
