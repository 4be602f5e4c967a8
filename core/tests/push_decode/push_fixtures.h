#pragma once
// Helpers shared by the push decoding tests.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "broker/event.h"
#include "dxtrade/push/decode_hooks.h"
#include "dxtrade/push/parse_ws_message.h"
#include "dxtrade/push/ws_events.h"
#include "dxtrade/push/ws_frame.h"
#include "dxtrade/push/ws_message.h"
#include "state/app_state.h"

namespace kestrune::dxtrade::push::testing {

// `depth` arrays nested in one another, empty: "[[…]]".
inline std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Length in UTF-16 code units of UTF-8 text, as the server counts it.
inline std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

// One message with its Atmosphere length prefix.
inline std::string atmo(std::string_view message) {
  return std::to_string(utf16_length(message)) + "|" + std::string(message);
}

// Decoding hooks that keep the lines and read a clock standing still at `now`.
struct CapturedHooks {
  std::vector<std::string> lines;
  std::vector<std::string> diagnostics;
  std::chrono::system_clock::time_point now;
  DecodeHooks hooks{.lines = [this](std::string_view line) { lines.emplace_back(line); },
                    .diagnostics = [this](std::string_view line) { diagnostics.emplace_back(line); },
                    .now = [this] { return now; }};

  explicit CapturedHooks(std::chrono::system_clock::time_point at = {}) : now(at) {}
  CapturedHooks(const CapturedHooks&) = delete;
  CapturedHooks& operator=(const CapturedHooks&) = delete;
};

// The message of one envelope whose account id and body are given as JSON texts.
inline WsMessage decode(std::string type, std::string_view body, std::string_view account_id = "null",
                        const DecodeHooks& hooks = default_decode_hooks()) {
  return parse_ws_message(WsEnvelope{std::move(type), nlohmann::json::parse(account_id), nlohmann::json::parse(body)},
                          hooks);
}

// Events as one line each, in order.
inline std::vector<std::string> event_lines(const std::vector<broker::BrokerEvent>& events) {
  std::vector<std::string> lines;
  for (const auto& event : events) lines.push_back(broker::event_debug_text(event));
  return lines;
}

inline std::vector<std::string> event_lines(WsMessage message) {
  return event_lines(ws_message_to_events(std::move(message)));
}

// Frames as the drains and the reader thread take them: each split, converted and applied to
// one state in order, with the events and every line kept.
struct FrameFlow : ::testing::Test {
  CapturedHooks decoding;
  state::AppState state;
  std::vector<std::string> state_lines;
  std::vector<std::string> events;
  std::optional<std::string> tracking_id;

  void receive(std::string_view frame) {
    ParsedFrame parsed = parse_ws_frame(frame, decoding.hooks);
    if (parsed.tracking_id) tracking_id = parsed.tracking_id;
    for (auto& message : parsed.messages) {
      for (auto& event : ws_message_to_events(std::move(message))) {
        events.push_back(broker::event_debug_text(event));
        state.apply_event(std::move(event), [this](std::string_view line) { state_lines.emplace_back(line); });
      }
    }
  }
};

}  // namespace kestrune::dxtrade::push::testing
