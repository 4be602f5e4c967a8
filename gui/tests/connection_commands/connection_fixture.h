#pragma once
// A dispatcher whose broker connects are FakeBrokers handed out by the test, over a
// GuiState with a loaded configuration, and a temporary configuration folder (APPDATA) in
// which the order log writes its "orders.db".
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/gui_state.h"
#include "commands/command_dispatcher.h"
#include "fake_app.h"
#include "fake_broker/fake_broker.h"
#include "memory_credential_backend.h"
#include "order_log/order_log_shutdown.h"
#include "polling.h"
#include "reply_log.h"
#include "runtime/runtime.h"
#include "sample_records.h"
#include "scoped_env.h"

namespace kestrune::connection::testing {

using namespace std::chrono_literals;
using app::samples::account;
using app::samples::order;

// A state on account A1 (paper) that also lists a live account and one without a flag.
inline state::AppState initial_state(std::string current = "A1") {
  state::AppState state;
  state.current_account = account(std::move(current));
  state.accounts = {account("A1", true), account("L1", false), account("U1")};
  state.connected = true;
  state.status = "Connected";
  return state;
}

class ConnectionFixture : public ::testing::Test {
 protected:
  explicit ConnectionFixture(app::OrderLogSettings order_log = {}) : m_settings{.event_wait = 20ms, .order_log = order_log} {
    config::Config loaded;
    loaded.broker.base_url = "https://broker.invalid";
    gui->config.store(loaded);
  }
  // A forwarder still running would hold the runtime's end for its whole shutdown limit,
  // and a logger still writing would race the process's end or write into the next test's
  // lines: every logger has ended before the next test starts, however busy the machine.
  ~ConnectionFixture() override {
    gui->stop_flag.with([](std::stop_source& stop) { stop.request_stop(); });
    order_log::shut_down_order_log(*gui, 2s);
    EXPECT_TRUE(gui->order_log_relay->wait_for_all(std::chrono::steady_clock::now() + e2e::hang_limit));
  }

  // What the next connect of each kind answers, oldest first; an empty queue refuses.
  void will_connect(std::shared_ptr<fake_broker::FakeBroker> broker, state::AppState state = initial_state()) {
    std::lock_guard guard(m_mutex);
    m_connects.push_back(state::ConnectResult{std::move(state), broker, broker->stream_starter()});
  }
  void will_refuse(broker::BrokerError error) {
    std::lock_guard guard(m_mutex);
    m_connects.push_back(std::unexpected(std::move(error)));
  }
  // The next connect throws instead of answering.
  void will_throw() {
    std::lock_guard guard(m_mutex);
    m_throw_next = true;
  }

  // The outcome of one call, waited for.
  app::CommandOutcome outcome_of(const std::string& command, const std::string& args_json = "{}") {
    const std::size_t before = replies.replies().size();
    dispatcher.dispatch(app::Invocation{command, args_json, "main", replies.sink(command)});
    if (!replies.wait_for(before + 1, e2e::hang_limit)) return std::unexpected("no reply");
    return replies.replies()[before].outcome;
  }

  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& event : app->events()) names.push_back(event.event);
    return names;
  }

  std::vector<std::string> debug_lines() const {
    std::lock_guard guard(m_mutex);
    return m_debug_lines;
  }

  std::vector<std::string> connects_called() const {
    std::lock_guard guard(m_mutex);
    return m_called;
  }

 private:
  // First, so that they outlive the tasks the runtime waits for when the test ends.
  mutable std::mutex m_mutex;
  std::deque<broker::Result<state::ConnectResult>> m_connects;
  std::vector<std::string> m_called;
  std::vector<std::string> m_debug_lines;
  bool m_throw_next = false;
  app::AppSettings m_settings;

 protected:
  config::TempFolder folder;
  config::ScopedEnv appdata{"APPDATA", folder.path().string()};
  std::shared_ptr<app::FakeApp> app = std::make_shared<app::FakeApp>();
  std::shared_ptr<app::GuiState> gui = std::make_shared<app::GuiState>(std::nullopt);
  config::MemoryCredentialBackend credentials;
  app::ReplyLog replies;
  runtime::Runtime runtime{};
  commands::CommandDispatcher dispatcher{
      app::CommandContext{app, gui, runtime, credentials,
                          app::BrokerConnectors{
                              .dxtrade = [this](const config::Config&) { return next_connect("dxtrade"); },
                              .ibkr = [this](const config::Config&) { return next_connect("ibkr"); },
                          },
                          m_settings, [this](std::string_view line) {
                            std::lock_guard guard(m_mutex);
                            m_debug_lines.emplace_back(line);
                          }}};

 private:
  broker::Result<state::ConnectResult> next_connect(std::string kind) {
    std::lock_guard guard(m_mutex);
    m_called.push_back(std::move(kind));
    if (std::exchange(m_throw_next, false)) throw std::runtime_error("connect blew up");
    if (m_connects.empty()) return std::unexpected(broker::BrokerError::http("no connect scripted"));
    auto next = std::move(m_connects.front());
    m_connects.pop_front();
    return next;
  }
};

}  // namespace kestrune::connection::testing
