#pragma once
// What a fake push connection sends, built as a script of raw writes, pauses and transport
// faults. Frames are written by hand (server frames are unmasked), so a script can also
// split a frame across writes, interleave a ping with fragments or send what a correct
// server never would.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune::fake_dxtrade {

namespace push_action {

// Bytes written as they are; `closes` marks the server's close frame.
struct Write {
  std::string bytes;
  bool closes = false;
};
struct Pause {
  std::chrono::milliseconds length{0};
};
// An abortive close: SO_LINGER 0, so the client sees a reset.
struct Reset {};
// The end of the server's sending side without a close frame.
struct Finish {};

}  // namespace push_action

using FakePushAction = std::variant<push_action::Write, push_action::Pause, push_action::Reset, push_action::Finish>;

inline constexpr std::uint8_t ws_continuation = 0x0, ws_text = 0x1, ws_binary = 0x2, ws_close = 0x8, ws_ping = 0x9,
                              ws_pong = 0xA;

// One unmasked frame as a server writes it.
std::string ws_server_frame(std::uint8_t opcode, std::string_view payload, bool fin = true);

// "<length>|message", the length counted in UTF-16 code units as the platform counts it.
std::string atmosphere_message(std::string_view message);

class FakePushScript {
 public:
  // One text frame.
  FakePushScript& text(std::string_view payload);
  // One text frame written in two parts, `pause` apart.
  FakePushScript& split_text(std::string_view payload, std::size_t first_part, std::chrono::milliseconds pause);
  FakePushScript& binary(std::string_view payload);
  FakePushScript& ping(std::string_view data = "");
  // A close frame with a status code and reason.
  FakePushScript& close(std::uint16_t code, std::string_view reason = "");
  // A close frame with an empty payload.
  FakePushScript& close_without_code();
  FakePushScript& raw(std::string bytes);
  FakePushScript& pause(std::chrono::milliseconds length);
  FakePushScript& reset();
  FakePushScript& finish();
  // Appends another script's actions.
  FakePushScript& then(const FakePushScript& more);

  const std::vector<FakePushAction>& actions() const { return m_actions; }

 private:
  std::vector<FakePushAction> m_actions;
};

}  // namespace kestrune::fake_dxtrade
