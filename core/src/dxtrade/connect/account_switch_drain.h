#pragma once
// Moving the server session to the target account during connect, and reading what the
// server pushes about it into the snapshot's state.
#include <optional>
#include <string>
#include <string_view>

#include "broker/error.h"
#include "dxtrade/connect/connect_settings.h"
#include "dxtrade/cookie_jar.h"
#include "dxtrade/http_agent.h"
#include "dxtrade/push_connection/ws_connect.h"

namespace kestrune::dxtrade::connect {

struct SwitchSession {
  HttpAgent& agent;
  std::string_view base_url;
  std::string_view csrf_token;
  CookieMap& cookies;
};

// "[connect] Account switch: target={}, current={}, needs_new_ws={}", the current account id
// in debug form.
std::string format_account_switch_line(std::string_view target, const std::optional<std::string>& current,
                                       bool needs_new_ws);

// "{} destinations, {} requests" of the state's short-locate lists.
std::string short_locate_counts(const state::AppState& state);

// Whether the push socket must be replaced after switching to `target`: the snapshot has no
// current account, or another one.
bool needs_new_push_socket(const state::AppState& state, std::string_view target);

// Sends the switch (also when `target` is already current; a refusal is only written),
// waits for the server to settle, then drains the socket into the state with short reads
// until the drain time is over, the server closes, or a read fails other than by timing out.
// Only a transport failure of the switch is an error.
broker::Result<void> switch_account_and_drain(SwitchSession session, std::string_view target,
                                              push_connection::PushConnection& push,
                                              const DxTradeConnectSettings& settings);

}  // namespace kestrune::dxtrade::connect
