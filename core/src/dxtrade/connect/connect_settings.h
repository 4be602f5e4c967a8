#pragma once
// Every time limit and pause of a dxTrade connect, so tests run it in milliseconds.
#include <chrono>

#include "dxtrade/http_agent.h"
#include "dxtrade/push_connection/push_settings.h"

namespace kestrune::dxtrade::connect {

struct DxTradeConnectSettings {
  HttpAgentSettings http;
  // The push channel's client, snapshot and reader timings, and the clock of the drains.
  push_connection::PushSettings push;
  // After the account switch: the pause that lets the server move the session, then a
  // drain of what it pushes about the switch, read in short reads.
  std::chrono::milliseconds switch_settle{2'000};
  std::chrono::milliseconds switch_drain{2'000};
  std::chrono::milliseconds switch_drain_read_timeout{500};
  // The pause after the default stock route went out on the push socket.
  std::chrono::milliseconds route_settle{500};
};

}  // namespace kestrune::dxtrade::connect
