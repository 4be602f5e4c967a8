/*
 * Encodes WebSocket server frames and Atmosphere length prefixes, and records each builder call of
 * `FakePushScript` as one action in order. Frame builders (text, binary, ping) go through `raw` as
 * plain writes. Close frames are pushed directly so they can carry `closes = true`. Pause, reset
 * and finish add non-write actions, and `then` splices another script's actions onto the end.
 */
#include "fake_dxtrade/push_script.h"

namespace kestrune::fake_dxtrade {

// The first byte is FIN plus the opcode. The mask bit stays clear and no mask key follows. For
// example, a 5-byte text payload gives 0x81 0x05. A 300-byte one gives 0x81, 126, then 0x01 0x2C
// as a 16-bit big-endian length. Anything over 0xFFFF uses 127 and a 64-bit big-endian length.
std::string ws_server_frame(std::uint8_t opcode, std::string_view payload, bool fin) {
  std::string frame;
  frame += static_cast<char>((fin ? 0x80 : 0x00) | opcode);
  const std::uint64_t length = payload.size();
  if (length < 126) {
    frame += static_cast<char>(length);
  } else if (length <= 0xFFFF) {
    frame += static_cast<char>(126);
    for (int shift = 8; shift >= 0; shift -= 8) frame += static_cast<char>((length >> shift) & 0xFF);
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((length >> shift) & 0xFF);
  }
  frame += payload;
  return frame;
}

std::string atmosphere_message(std::string_view message) {
  // A byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character. So "é" (two bytes)
  // counts 1, and a four-byte character counts 2, for example "a😀" gives "3|a😀".
  std::size_t units = 0;
  for (const char byte : message) {
    const auto b = static_cast<unsigned char>(byte);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;  // a 4-byte sequence is a surrogate pair
  }
  return std::to_string(units) + "|" + std::string(message);
}

FakePushScript& FakePushScript::text(std::string_view payload) { return raw(ws_server_frame(ws_text, payload)); }

FakePushScript& FakePushScript::split_text(std::string_view payload, std::size_t first_part,
                                           std::chrono::milliseconds pause_length) {
  // The whole frame is built first and then cut, so the split can fall inside the header.
  // `first_part` must not exceed the frame's length, or the second `substr` throws
  // std::out_of_range.
  const std::string frame = ws_server_frame(ws_text, payload);
  raw(frame.substr(0, first_part));
  pause(pause_length);
  return raw(frame.substr(first_part));
}

FakePushScript& FakePushScript::binary(std::string_view payload) { return raw(ws_server_frame(ws_binary, payload)); }

FakePushScript& FakePushScript::ping(std::string_view data) { return raw(ws_server_frame(ws_ping, data)); }

FakePushScript& FakePushScript::close(std::uint16_t code, std::string_view reason) {
  std::string payload;
  // The status code goes in big-endian first; for example 1008 becomes 0x03 0xF0, followed by the
  // reason bytes.
  payload += static_cast<char>(code >> 8);
  payload += static_cast<char>(code & 0xFF);
  payload += reason;
  m_actions.emplace_back(push_action::Write{ws_server_frame(ws_close, payload), true});
  return *this;
}

FakePushScript& FakePushScript::close_without_code() {
  m_actions.emplace_back(push_action::Write{ws_server_frame(ws_close, ""), true});
  return *this;
}

FakePushScript& FakePushScript::raw(std::string bytes) {
  m_actions.emplace_back(push_action::Write{std::move(bytes), false});
  return *this;
}

FakePushScript& FakePushScript::pause(std::chrono::milliseconds length) {
  m_actions.emplace_back(push_action::Pause{length});
  return *this;
}

FakePushScript& FakePushScript::reset() {
  m_actions.emplace_back(push_action::Reset{});
  return *this;
}

FakePushScript& FakePushScript::finish() {
  m_actions.emplace_back(push_action::Finish{});
  return *this;
}

FakePushScript& FakePushScript::then(const FakePushScript& more) {
  // Copies the other script's actions, so later changes to `more` do not affect this script.
  m_actions.insert(m_actions.end(), more.m_actions.begin(), more.m_actions.end());
  return *this;
}

}  // namespace kestrune::fake_dxtrade
