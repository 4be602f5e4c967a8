#pragma once
// The program's page in a real WebKitGTK window with the real dispatcher and a FakeBroker at
// the connect seam. The page's probe script drives it through the bridge with the test's
// own commands: "input" answers what the test set for the probe, "report" (name, value)
// keeps a value, "screenshot" saves a picture of the window, "press" (keys) sends real key
// presses to the window with xdotool ("%window" stands for the window's id), "auto-repeat"
// (on) makes held keys repeat or not (off for the X server of the window tests; a probe turns
// it on only around a key it holds on purpose), "done" closes the window.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/broker_connectors.h"
#include "app/setup_app.h"
#include "commands/command_dispatcher.h"
#include "fake_broker/fake_broker.h"
#include "memory_credential_backend.h"
#include "runtime/runtime.h"
#include "scoped_env.h"
#include "shell/asset_table.h"
#include "shell/shell.h"

namespace kestrune::page_window {

// How long a window test waits for what it needs before it takes the page for hung: as long
// as a loaded two-core machine may take, well within CI's limit. A guard against a hang
// only; the probes' own waits (key_presses.js) give up before it, with what the page shows.
inline constexpr std::chrono::milliseconds hang_limit = std::chrono::minutes(4);

class PageWindow : public ::testing::Test {
 protected:
  PageWindow();
  ~PageWindow() override;

  // Runs the window on `page` until the page closes it or hang_limit does; the shell's exit
  // status.
  int run(const shell::AssetTable& page);

  nlohmann::json report(const std::string& name) const;
  // The connection's event sender once the page has connected, however long a loaded machine
  // takes to get there; none once `stop` is requested (the window has ended).
  std::optional<broker::Sender<broker::BrokerEvent>> events_once_connected(std::stop_token stop);

  // Where "screenshot" saves the window's picture.
  std::string m_picture_path = KESTRUNE_ARTEFACT_DIR "/page.png";
  bool m_timed_out = false;
  bool m_picture_saved = false;
  std::shared_ptr<fake_broker::FakeBroker> m_broker = std::make_shared<fake_broker::FakeBroker>();
  // The configuration the program holds from the start; a test may change it before run.
  config::Config m_config;
  // What "input" answers the probe.
  nlohmann::json m_probe_input;
  // The connect of either broker, where a test gives one; connect_fake otherwise.
  app::BrokerConnector m_connect;

  // The sample state, with the FakeBroker as the connection's broker.
  broker::Result<state::ConnectResult> connect_fake();

 private:
  void handle(std::string command, std::string args_json, shell::Reply reply);
  void press(const nlohmann::json& keys, shell::Reply reply);

  config::TempFolder m_folder;
  config::ScopedEnv m_appdata{"APPDATA", m_folder.path().string()};
  // A trader's desktop: the web process inherits both.
  config::ScopedEnv m_language{"LANG", "en_US.UTF-8"};
  config::ScopedEnv m_time_zone{"TZ", "America/New_York"};
  config::MemoryCredentialBackend m_credentials;
  runtime::Runtime m_runtime{};
  std::shared_ptr<app::GuiState> m_gui;
  std::optional<commands::CommandDispatcher> m_dispatcher;
  std::unique_ptr<shell::Shell> m_shell;
  std::map<std::string, nlohmann::json> m_reports;
  // Key presses run beside the window's loop, which must go on for the keys to arrive.
  std::vector<std::jthread> m_presses;
};

}  // namespace kestrune::page_window
