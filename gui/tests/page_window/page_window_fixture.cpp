/*
 * Runs a test page in the program's real GTK shell against a fake broker and acts as the page's
 * probe host. The page's own commands (input, report, screenshot, auto-repeat, press, done) are
 * answered here, and any other command goes to the app's dispatcher once setup has built it. run
 * blocks in the shell's loop until the page sends done or the hang-limit timer closes the main
 * window. The reports the page sends are kept by name for the test to read after run returns.
 */
#include "page_window_fixture.h"

#include <glib.h>
#include <gtk/gtk.h>

#include "child_process/child_process.h"
#include "page_sample_state.h"
#include "shell/app_context.h"
#include "shell/gtk_shell.h"
#include "startup/shell_adapter.h"
#include "test_display/clean_display.h"

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/XKBlib.h>
#include <gdk/gdkx.h>

namespace kestrune::page_window {
namespace {

using namespace std::chrono_literals;

// The first visible toplevel window.
GtkWidget* shown_window() {
  // The list is freed below. The loop stops at the first toplevel that has a GdkWindow and is
  // visible.
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* shown = nullptr;
  for (GList* item = toplevels; item != nullptr && shown == nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (gtk_widget_get_window(widget) != nullptr && gtk_widget_get_visible(widget)) shown = widget;
  }
  g_list_free(toplevels);
  return shown;
}

// The window's pixels, saved as a PNG.
bool save_window_picture(const std::string& path) {
  GtkWidget* widget = shown_window();
  // With no window shown nothing is saved, so m_picture_saved ends up false.
  if (widget == nullptr) return false;
  GdkWindow* window = gtk_widget_get_window(widget);
  g_autoptr(GdkPixbuf) picture =
      gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
  // Only true if both the capture and the PNG write succeed.
  return picture != nullptr && gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
}

// While on, a held key repeats after 100 ms, every 30 ms, whatever the server's defaults.
// Off, a key that a busy machine holds longer than that still types once.
void set_auto_repeat(bool on) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  if (on) {
    XAutoRepeatOn(display);
    XkbSetAutoRepeatRate(display, XkbUseCoreKbd, 100, 30);
  } else {
    XAutoRepeatOff(display);
  }
  // XSync makes the server apply the repeat setting before the page's next press.
  XSync(display, False);
}

}  // namespace

PageWindow::PageWindow() {
  test_display::clean_display();
  config::Config loaded;
  // A .invalid host never resolves, so a configured URL can never reach a real broker.
  loaded.broker.base_url = "https://broker.invalid";
  m_config = loaded;
}

PageWindow::~PageWindow() { m_presses.clear(); }

int PageWindow::run(const shell::AssetTable& page) {
  auto handler = [this](std::string command, std::string args_json, shell::Reply reply) {
    handle(std::move(command), std::move(args_json), std::move(reply));
  };
  auto setup = [this](shell::Shell& shell) {
    auto app = std::make_shared<startup::ShellAppHandle>(shell);
    m_gui = app::setup_app(*app, m_config);
    // A test's own m_connect wins; otherwise the sample state with the fake broker is used, for
    // DXtrade and IBKR alike.
    auto connect = [this](const config::Config& config) { return m_connect ? m_connect(config) : connect_fake(); };
    m_dispatcher.emplace(app::CommandContext{app, m_gui, m_runtime, m_credentials,
                                             app::BrokerConnectors{.dxtrade = connect, .ibkr = connect},
                                             app::AppSettings{.event_wait = 20ms}});
  };
  auto context = shell::build_app_context(page);
  // A page that fails to build counts as a test failure, and run returns -1 instead of a shell
  // status.
  if (!context) {
    ADD_FAILURE() << context.error();
    return -1;
  }
  auto shell = shell::create_gtk_shell(std::move(*context), handler, setup);
  if (!shell) {
    ADD_FAILURE() << shell.error();
    return -1;
  }
  m_shell = std::move(*shell);
  // hang_limit is cut to whole seconds, so 2500 ms would fire after 2 s.
  const guint limit = g_timeout_add_seconds(
      static_cast<guint>(std::chrono::duration_cast<std::chrono::seconds>(hang_limit).count()),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<PageWindow*>(data);
        self->m_timed_out = true;
        // Closing the main window ends m_shell->run(); m_timed_out lets the test tell this apart
        // from the page's own done.
        if (auto window = self->m_shell->window("main")) window->close();
        return G_SOURCE_REMOVE;
      },
      this);
  const int status = m_shell->run();
  // The source is removed only if it has not fired, since it already removed itself by returning
  // G_SOURCE_REMOVE.
  if (!m_timed_out) g_source_remove(limit);
  // Asks the app's background work to stop once the window's loop has ended.
  if (m_gui) m_gui->stop_flag.with([](std::stop_source& stop) { stop.request_stop(); });
  return status;
}

nlohmann::json PageWindow::report(const std::string& name) const {
  // A report the page never sent reads as null, which the tests check with is_null().
  return m_reports.contains(name) ? m_reports.at(name) : nlohmann::json();
}

std::optional<broker::Sender<broker::BrokerEvent>> PageWindow::events_once_connected(std::stop_token stop) {
  while (!stop.stop_requested()) {
    // Polls in 50 ms slices, so a stop request ends the wait within about 50 ms even if the broker
    // never connects.
    if (auto events = m_broker->take_event_sender(50ms)) return events;
  }
  return std::nullopt;
}

broker::Result<state::ConnectResult> PageWindow::connect_fake() {
  state::AppState state = app::samples::page_sample_state();
  state.connected = true;
  state.status = "Connected";
  // The fake broker serves both as the broker and as the starter of its event stream.
  return state::ConnectResult{std::move(state), m_broker, m_broker->stream_starter()};
}

void PageWindow::handle(std::string command, std::string args_json, shell::Reply reply) {
  if (command == "input") {
    reply.resolve(m_probe_input.dump());
  } else if (command == "report") {
    const auto args = nlohmann::json::parse(args_json);
    m_reports[args.at("name").get<std::string>()] = args.at("value");
    reply.resolve("null");
  } else if (command == "screenshot") {
    m_picture_saved = save_window_picture(m_picture_path);
    reply.resolve("null");
  } else if (command == "auto-repeat") {
    set_auto_repeat(nlohmann::json::parse(args_json).at("on").get<bool>());
    reply.resolve("null");
  } else if (command == "press") {
    press(nlohmann::json::parse(args_json).at("keys"), std::move(reply));
  } else if (command == "done") {
    reply.resolve("null");
    // The reply resolves before the window closes, so the page gets its answer first.
    if (auto window = m_shell->window("main")) window->close();
  } else if (m_dispatcher) {
    m_dispatcher->dispatch(startup::invocation_from_page(std::move(command), std::move(args_json), std::move(reply)));
  }
}

// xdotool's commands (e.g. "key", "shift+1") after giving the window the keyboard focus; the
// reply settles once xdotool has ended.
void PageWindow::press(const nlohmann::json& keys, shell::Reply reply) {
  GtkWidget* widget = shown_window();
  if (widget == nullptr) {
    reply.reject("no window to press keys in");
    return;
  }
  const auto window_id = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(widget)));
  // windowfocus --sync waits for the focus to land before the keys that follow it are sent.
  std::vector<std::string> arguments = {"xdotool", "windowfocus", "--sync", window_id};
  // "%window" names the window, e.g. to move the pointer over the page ("mousemove --window").
  for (const auto& key : keys) arguments.push_back(key == "%window" ? window_id : key.get<std::string>());
  // The run is stored in m_presses, so handle returns at once; the reply settles from there when
  // xdotool ends.
  m_presses.emplace_back([arguments = std::move(arguments), reply = std::move(reply)]() mutable {
    g_autofree char* program = g_find_program_in_path("xdotool");
    if (program == nullptr) {
      reply.reject("xdotool is not installed");
      return;
    }
    // Runs in the artefact directory and is bounded by hang_limit, so a stuck xdotool cannot hang
    // the test.
    const auto run = child_process::run_program(program, arguments, {}, KESTRUNE_ARTEFACT_DIR, hang_limit);
    if (run.status == 0) {
      reply.resolve("null");
    } else {
      reply.reject("xdotool failed: " + run.error);
    }
  });
}

}  // namespace kestrune::page_window
