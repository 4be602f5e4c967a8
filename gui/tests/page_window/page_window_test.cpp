// The program's page in a real WebKitGTK window, with the real dispatcher and a FakeBroker
// at the connect seam: a click on Connect shows the broker's account and metrics, and the
// engine's own time and number formatting is recorded; a limit order typed into the order
// bar with real key presses reaches the broker. A picture of the window is kept as a test
// artefact.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/setup_app.h"
#include "commands/command_dispatcher.h"
#include "fake_broker/fake_broker.h"
#include "memory_credential_backend.h"
#include "page_sample_state.h"
#include "probed_page.h"
#include "runtime/runtime.h"
#include "scoped_env.h"
#include "shell/app_context.h"
#include "shell/gtk_shell.h"
#include "startup/shell_adapter.h"

namespace kestrune::page_window {
namespace {

using namespace std::chrono_literals;

constexpr auto time_limit = 30s;

// The program's one window as the windowing system has it, or null.
GdkWindow* shown_window() {
  GList* toplevels = gtk_window_list_toplevels();
  GdkWindow* shown = nullptr;
  for (GList* item = toplevels; item != nullptr && shown == nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (gtk_widget_get_visible(widget)) shown = gtk_widget_get_window(widget);
  }
  g_list_free(toplevels);
  return shown;
}

// The window's pixels, saved as a PNG.
bool save_window_picture(const std::string& path) {
  GdkWindow* window = shown_window();
  if (window == nullptr) return false;
  g_autoptr(GdkPixbuf) picture =
      gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
  return picture != nullptr && gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
}

// Focuses the program's window and plays the xdotool commands, each a key or typing step,
// through the X server's test extension: the page gets them as real key presses.
void press_keys(std::vector<std::string> steps) {
  if (std::system("timeout 5 xdotool search --sync --onlyvisible --name '^kestrune' windowfocus") != 0) return;
  for (const std::string& step : steps) {
    if (std::system(("xdotool " + step).c_str()) != 0) return;
  }
}

class PageWindow : public ::testing::Test {
 protected:
  PageWindow() {
    config::Config loaded;
    loaded.broker.base_url = "https://broker.invalid";
    m_config = loaded;
  }

  // Runs the window until the probe is done or the time limit closes it.
  void run() {
    auto handler = [this](std::string command, std::string args_json, shell::Reply reply) {
      handle(std::move(command), std::move(args_json), std::move(reply));
    };
    auto setup = [this](shell::Shell& shell) {
      auto app = std::make_shared<startup::ShellAppHandle>(shell);
      m_gui = app::setup_app(*app, m_config);
      m_dispatcher.emplace(
          app::CommandContext{app, m_gui, m_runtime, m_credentials,
                              app::BrokerConnectors{.dxtrade = [this](const config::Config&) { return connect_fake(); },
                                                    .ibkr = [this](const config::Config&) { return connect_fake(); }},
                              app::AppSettings{.event_wait = 20ms}});
    };
    auto context = shell::build_app_context(probed_page());
    ASSERT_TRUE(context) << context.error();
    auto shell = shell::create_gtk_shell(std::move(*context), handler, setup);
    ASSERT_TRUE(shell) << shell.error();
    m_shell = std::move(*shell);
    const guint limit = g_timeout_add_seconds(
        static_cast<guint>(time_limit.count()),
        [](gpointer data) -> gboolean {
          auto* self = static_cast<PageWindow*>(data);
          self->m_timed_out = true;
          if (auto window = self->m_shell->window("main")) window->close();
          return G_SOURCE_REMOVE;
        },
        this);
    m_shell->run();
    if (!m_timed_out) g_source_remove(limit);
    if (m_gui) m_gui->stop_flag.with([](std::stop_source& stop) { stop.request_stop(); });
  }

  nlohmann::json report(const std::string& name) const {
    return m_reports.contains(name) ? m_reports.at(name) : nlohmann::json();
  }

  // What the probe plays once connected, "connected" or "order_entry"; it names the picture.
  std::string m_scenario = "connected";
  // The xdotool steps of "order_entry".
  std::vector<std::string> m_key_steps;
  std::shared_ptr<fake_broker::FakeBroker> m_broker = std::make_shared<fake_broker::FakeBroker>();
  bool m_timed_out = false;
  bool m_picture_saved = false;

 private:
  broker::Result<state::ConnectResult> connect_fake() {
    state::AppState state = app::samples::page_sample_state();
    state.connected = true;
    state.status = "Connected";
    return state::ConnectResult{std::move(state), m_broker, m_broker->stream_starter()};
  }

  void handle(std::string command, std::string args_json, shell::Reply reply) {
    if (command == "report") {
      const auto args = nlohmann::json::parse(args_json);
      m_reports[args.at("name").get<std::string>()] = args.at("value");
      reply.resolve("null");
    } else if (command == "scenario") {
      reply.resolve(nlohmann::json(m_scenario).dump());
    } else if (command == "keyboard") {
      // Typed from a thread of its own: the page must go on handling the keys meanwhile.
      m_keyboard = std::jthread(press_keys, m_key_steps);
      reply.resolve("null");
    } else if (command == "screenshot") {
      m_picture_saved = save_window_picture(KESTRUNE_ARTEFACT_DIR "/page_" + m_scenario + ".png");
      reply.resolve("null");
    } else if (command == "done") {
      reply.resolve("null");
      if (auto window = m_shell->window("main")) window->close();
    } else if (m_dispatcher) {
      m_dispatcher->dispatch(startup::invocation_from_page(std::move(command), std::move(args_json), std::move(reply)));
    }
  }

  config::TempFolder m_folder;
  config::ScopedEnv m_appdata{"APPDATA", m_folder.path().string()};
  // A trader's desktop: the web process inherits both.
  config::ScopedEnv m_language{"LANG", "en_US.UTF-8"};
  config::ScopedEnv m_time_zone{"TZ", "America/New_York"};
  config::Config m_config;
  config::MemoryCredentialBackend m_credentials;
  runtime::Runtime m_runtime{};
  std::shared_ptr<app::GuiState> m_gui;
  std::optional<commands::CommandDispatcher> m_dispatcher;
  std::unique_ptr<shell::Shell> m_shell;
  std::map<std::string, nlohmann::json> m_reports;
  std::jthread m_keyboard;
};

TEST_F(PageWindow, ConnectShowsTheBrokersAccountAndMetrics) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  run();
  ASSERT_FALSE(m_timed_out) << "the probe never finished; it reported " << report("probe failed");

  const nlohmann::json page = report("page");
  EXPECT_EQ(page.value("status", ""), "dxTrade");
  EXPECT_EQ(page.value("button", ""), "Disconnect");
  EXPECT_EQ(page.value("account", ""), "DEMO-1001 \u00b7 Paper \u00b7 EQUITY/OPTION \u00b7 USD");
  EXPECT_EQ(page.at("accounts"),
            nlohmann::json({"D1001 \u00b7 DEMO-1001 \u00b7 Paper", "L2002 \u00b7 LIVE-2002 \u00b7 Live"}));
  EXPECT_EQ(page.at("metrics"), nlohmann::json({"102345.68", "200000.00", "-125.50", "310.25", "2500.00"}));
  EXPECT_EQ(page.value("badge", ""), "v0.9.360 (6059ce93)");

  // What this engine makes of the server's time text and of the page's formats.
  const nlohmann::json engine = report("engine");
  EXPECT_EQ(engine.value("serverTime", 0.0), 1772461798123.0);
  const std::string time_of_day = engine.value("timeOfDay", "");
  EXPECT_TRUE(time_of_day == "9:30:01 AM" || time_of_day == "9:30:01\u202fAM") << time_of_day;
  EXPECT_EQ(engine.value("grouped", ""), "12,500");
  EXPECT_EQ(engine.value("fixed", ""), "1.00");

  EXPECT_TRUE(m_picture_saved);
}

TEST_F(PageWindow, LimitOrderTypedIntoTheOrderBarReachesTheBroker) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_scenario = "order_entry";
  m_key_steps = {
      // Past Connect and the account list to the symbol field; Enter looks it up at once.
      "key --delay 60 Tab Tab Tab",
      "type --delay 60 aapl",
      "key Return",
      // BUY, then SELL, chosen.
      "key --delay 60 Tab Tab space",
      // The order type stays LIMIT; the quantity replaces the 1 the field holds.
      "key --delay 60 Tab Tab ctrl+a",
      "type --delay 60 25",
      "key Tab",
      "type --delay 60 187.40",
      // The time in force stays DAY; SEND.
      "key --delay 60 Tab Tab Return",
  };
  run();
  ASSERT_FALSE(m_timed_out) << "the order was not sent; the focus went " << report("focus trail") << "; the broker saw "
                            << ::testing::PrintToString(m_broker->calls());

  const nlohmann::json bar = report("order bar");
  EXPECT_EQ(bar.value("status", ""), "Order sent");
  EXPECT_EQ(bar.value("name", ""), "Apple Inc.");
  EXPECT_EQ(bar.value("borrow", ""), "ETB");
  EXPECT_EQ(bar.value("quote", ""), "187.45 / 187.50Last: 187.48");
  EXPECT_EQ(bar.value("symbolField", ""), "aapl");

  // The lookup subscribed to the symbol's quotes (Enter's and, when typing paused long enough,
  // the delayed one: each subscribes). The order: symbol upper-cased, side, type, quantity,
  // price, no stop price, time in force; no position effect, as the refresh after connecting
  // left no position.
  std::vector<std::string> calls = m_broker->calls();
  std::erase_if(calls, [](const std::string& call) {
    return !call.starts_with("subscribe_quotes") && !call.starts_with("place_order");
  });
  calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{
                       R"(subscribe_quotes(["AAPL"]))",
                       R"(place_order("AAPL", "SELL", "LIMIT", 25.0, Some(187.4), None, "DAY", None, Some("3001")))",
                   }));
  EXPECT_TRUE(m_picture_saved);
}

}  // namespace
}  // namespace kestrune::page_window
