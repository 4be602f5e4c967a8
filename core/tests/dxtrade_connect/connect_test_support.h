#pragma once
// What the connect tests share: a fake platform with a login in an in-memory credential
// store, settings that run every wait in milliseconds on a clock paced by the fake's writes,
// snapshots for scripted accounts, and the requests and frames the fake received.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "../config/memory_credential_backend.h"
#include "../push_connect/push_test_support.h"
#include "config/config.h"
#include "dxtrade/connect/connect_settings.h"
#include "fake_dxtrade/fake_dxtrade.h"
#include "fake_dxtrade/push_routes.h"
#include "fake_dxtrade/session_routes.h"
#include "fake_paced_clock.h"

namespace kestrune::dxtrade::connect::testing {

using namespace std::chrono_literals;
using push_connection::testing::StderrLines;

inline std::string envelope(std::string_view type, std::string_view body) {
  return fake_dxtrade::atmosphere_message(R"({"type":")" + std::string(type) + R"(","body":)" + std::string(body) +
                                          "}");
}

inline std::string accounts_envelope(std::string_view current_account) {
  return envelope("ACCOUNTS", R"({"currentAccount":)" + std::string(current_account) +
                                  R"(,"availableAccounts":[{"id":10001,"paperMoney":true},)"
                                  R"({"id":"20002","paperMoney":false},{"id":"30003"}]})");
}

inline constexpr std::string_view live_account = R"({"id":"20002","paperMoney":false})";
inline constexpr std::string_view paper_account = R"({"id":10001,"paperMoney":true})";
inline constexpr std::string_view account_without_flag = R"({"id":"30003"})";
inline constexpr std::string_view second_tracking_id = "0c5e7a52-7a1f-4a9e-9d2c-5b8f7e1d3a60";

// The handshake frame with `tracking_id`, the accounts with `current_account` current, then
// each of `more` (envelopes) as a frame of its own.
inline fake_dxtrade::FakePushScript account_snapshot(std::string_view current_account,
                                                     const std::vector<std::string>& more = {},
                                                     std::string_view tracking_id = second_tracking_id) {
  fake_dxtrade::FakePushScript script;
  script.text(fake_dxtrade::atmosphere_handshake(tracking_id));
  script.text(accounts_envelope(current_account));
  for (const auto& frame : more) script.text(frame);
  return script;
}

class ConnectTest : public ::testing::Test {
 protected:
  ConnectTest() {
    store.store_secret("kestrune", "username", fake.options().username);
    store.store_secret("kestrune", "password", fake.options().password);
  }

  // The fake's URL with trailing slashes, which connect must drop.
  config::Config config(std::optional<std::string> account = std::nullopt, bool allow_live = false) const {
    config::Config result;
    result.broker.base_url = fake.base_url() + "//";
    result.account.id = std::move(account);
    result.account.allow_live = allow_live;
    return result;
  }

  DxTradeConnectSettings settings(std::string ca_file = {}) {
    DxTradeConnectSettings result;
    result.http.request_timeout = 5s;
    result.http.connect_timeout = 5s;
    result.http.ca_file = ca_file;
    result.push = push_connection::testing::fast_settings(std::move(ca_file));
    result.switch_settle = 10ms;
    result.switch_drain = switch_drain;
    result.switch_drain_read_timeout = 20ms;
    result.route_settle = 1ms;
    result.push.now = clock.clock();
    return result;
  }

  // The targets of every request, in order, push upgrades included.
  std::vector<std::string> request_targets() const {
    std::vector<std::string> targets;
    for (const auto& request : fake.requests()) targets.push_back(request.method + " " + request.target);
    return targets;
  }

  // The text frames the client sent on the index-th push connection, once the fake has
  // received at least `frames` frames of any kind (or a hang's worth of time has passed).
  std::vector<std::string> client_texts(std::size_t connection, std::size_t frames) const {
    const auto push = fake.push_connection(connection);
    push->wait_for_client_frames(frames, 30s);
    std::vector<std::string> texts;
    for (const auto& frame : push->client_frames()) {
      if (frame.opcode == fake_dxtrade::ws_text) texts.push_back(frame.payload);
    }
    return texts;
  }

  // Far longer than a busy machine stalls connect between two readings of the clock, which
  // moves on by a sixth of it at each: a drain that reads at once makes five reads in
  // milliseconds, and one that sleeps past its deadline reads nothing.
  static constexpr std::chrono::milliseconds switch_drain{5'000};

  fake_dxtrade::FakeDxTrade fake;
  config::MemoryCredentialBackend store;
  FakePacedClock clock{fake, switch_drain, 5};
};

inline std::string connector_target() {
  return "GET " + std::string(fake_dxtrade::connector_path) + "?" + std::string(fake_dxtrade::connector_query);
}

}  // namespace kestrune::dxtrade::connect::testing
