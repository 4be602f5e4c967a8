// Feeds arbitrary text to the push decoding as whole frames, as one length-prefixed message,
// and as the body of every known message type, and checks what holds for every input: the
// tracking id has its shape, the length split covers the frame exactly, a message that is
// not of its type's kind is Unknown with the type and body as sent, a trade-log message
// writes one line per rejection it keeps, and every message turns into events whose debug
// text is valid UTF-8; a frame is also read as two frames of one socket, the first carrying
// an unfinished message into the second. Seed inputs are in corpus/push_frame_fuzz/: a first
// byte of 3 × k makes the rest a frame (cut at k/85 of its length for the second reading),
// 3 × (type index) + 2 the body of that type.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "broker/event.h"
#include "dxtrade/push/length_prefixed.h"
#include "dxtrade/push/parse_ws_message.h"
#include "dxtrade/push/push_frame_stream.h"
#include "dxtrade/push/ws_events.h"
#include "dxtrade/push/ws_frame.h"
#include "model/text_reader.h"
#include "push_message_types.h"
#include "text/utf8.h"

namespace {

using kestrune::fuzz::push_message_types;

using namespace kestrune;
using namespace kestrune::dxtrade::push;

void check(bool holds) {
  if (!holds) std::abort();
}

// Rejection lines written since the count was last cleared.
std::size_t rejection_lines = 0;

const DecodeHooks& quiet_hooks() {
  static const DecodeHooks hooks{
      .lines =
          [](std::string_view line) {
            check(text::is_valid_utf8(line));
            check(line.starts_with("[ws] ORDER REJECTED: symbol=") && line.find('\n') == std::string_view::npos);
            ++rejection_lines;
          },
      .diagnostics = [](std::string_view line) { check(line.starts_with("[ws/diag] UNFINISHED_MESSAGE_DROPPED ")); },
      .now = [] { return std::chrono::system_clock::time_point{}; },
  };
  return hooks;
}

void convert(WsMessage message) {
  for (const auto& event : ws_message_to_events(std::move(message))) {
    check(text::is_valid_utf8(broker::event_debug_text(event)));
  }
}

void exercise_frame(std::string_view frame) {
  ParsedFrame parsed = parse_ws_frame(frame, quiet_hooks());
  if (parsed.tracking_id) {
    check(parsed.tracking_id->size() == 36 && frame.find(*parsed.tracking_id) != std::string_view::npos);
  }
  if (const auto split = split_length_prefixed(frame)) {
    std::size_t covered = 0;
    for (const auto payload : split->messages) {
      check(payload.data() >= frame.data() + covered);  // in order, never overlapping
      covered = static_cast<std::size_t>(payload.data() + payload.size() - frame.data());
      check(text::is_valid_utf8(payload));
    }
    // What the messages leave is the unfinished start of one more.
    check(covered + split->unfinished.size() == frame.size());
    check(parsed.unfinished == split->unfinished);
  }
  for (auto& message : parsed.messages) convert(std::move(message));
}

// The frame as two frames of one socket, cut at `cut`: a message the first leaves
// unfinished is carried into the second, and a carried start never outgrows its limit.
void exercise_carried(std::string_view frame, std::size_t cut) {
  constexpr std::size_t limit = 64;
  PushFrameStream stream(limit);
  for (const std::string_view part : {frame.substr(0, cut), frame.substr(cut)}) {
    ParsedFrame parsed = stream.read(part, quiet_hooks());
    check(parsed.unfinished.empty() && stream.unfinished().size() <= limit);
    if (parsed.tracking_id) check(parsed.tracking_id->size() == 36);
    for (auto& message : parsed.messages) convert(std::move(message));
  }
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto scalar = text::next_scalar(text, pos);
    units += scalar && *scalar >= 0x10000 ? 2 : 1;
  }
  return units;
}

// The body as the decoders see it: only a body that parses as JSON reaches them.
void exercise_body(std::string_view type, std::string_view body_text) {
  auto parsed = model::parse_json_text(body_text);
  if (!parsed) return;
  const nlohmann::json body = parsed->value;
  rejection_lines = 0;
  WsMessage message = parse_ws_message(WsEnvelope{std::string(type), nullptr, std::move(parsed->value)}, quiet_hooks());
  if (const auto* unknown = std::get_if<message::Unknown>(&message)) {
    check(unknown->msg_type == type && unknown->raw == body);
  }
  // One line for each rejection kept, and none for anything else.
  const auto* rejections = std::get_if<message::OrderRejectReasons>(&message);
  check(rejection_lines == (rejections ? rejections->rejections.size() : 0));
  check(!rejections || !rejections->rejections.empty());
  // Day summaries are only validated.
  if (const auto* summaries = std::get_if<message::Summaries>(&message)) check(summaries->quotes.empty());
  convert(std::move(message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      exercise_frame(input);
      exercise_carried(input, input.size() * (data[0] / 3) / 85);
      break;
    case 1:
      exercise_frame(std::to_string(utf16_length(input)) + "|" + std::string(input));
      break;
    default:
      exercise_body(push_message_types[data[0] / 3 % push_message_types.size()], input);
      break;
  }
  return 0;
}
