#pragma once
// Helpers shared by the push decoding tests.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "broker/event.h"
#include "dxtrade/push/parse_ws_message.h"
#include "dxtrade/push/ws_events.h"
#include "dxtrade/push/ws_message.h"

namespace kestrune::dxtrade::push::testing {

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

// The message of one envelope whose account id and body are given as JSON texts.
inline WsMessage decode(std::string type, std::string_view body, std::string_view account_id = "null") {
  return parse_ws_message(WsEnvelope{std::move(type), nlohmann::json::parse(account_id), nlohmann::json::parse(body)});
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

}  // namespace kestrune::dxtrade::push::testing
