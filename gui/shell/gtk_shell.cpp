/*
 * Implements Shell over GTK and WebKitGTK. create_gtk_shell checks the asset table, sets the
 * program name once, creates one FrameSecret per configured window and opens the display before
 * building GtkShell. GtkShell builds one ShellWindow per window config; the windows share one web
 * context, the permission table and the command handler. Events from any thread become PageWork on
 * the main-loop queue and fan out to every window's PageLink, and window handles post their title
 * and close requests to the same queue. run shows the windows, calls the setup hook, loads the
 * start pages, then runs the GLib loop until the last window is destroyed.
 */
#include "shell/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <vector>

#include "shell/asset_scheme.h"
#include "shell/frame_secret.h"
#include "shell/gobject_ptr.h"
#include "shell/main_loop.h"
#include "shell/shell_window.h"

namespace kestrune::shell {
namespace {

using PageLinks = std::vector<std::shared_ptr<PageLink>>;

// Holds only a label and a shared PageLink, so it can outlive its ShellWindow. Each action is
// posted to the main loop because PageLink is used on the main thread only, and a detached link
// ignores it.
class GtkWindowHandle final : public Window {
 public:
  GtkWindowHandle(std::string label, std::shared_ptr<PageLink> link)
      : m_label(std::move(label)), m_link(std::move(link)) {}

  const std::string& label() const override { return m_label; }
  void set_title(std::string title) override {
    // The title is moved into the posted work, so a caller on another thread returns at once.
    post_to_main_loop([link = m_link, title = std::move(title)] { link->set_title(title); });
  }
  void close() override {
    post_to_main_loop([link = m_link] { link->close(); });
  }

 private:
  std::string m_label;
  std::shared_ptr<PageLink> m_link;
};

struct MainLoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

class GtkShell final : public Shell {
 public:
  // One secret for each window of the context, in the same order.
  GtkShell(AppContext context, std::vector<FrameSecret> secrets, CommandHandler handler, SetupHook setup)
      : m_permissions(std::move(context.permissions)),
        m_handler(std::move(handler)),
        m_setup(std::move(setup)),
        m_loop(g_main_loop_new(nullptr, FALSE)),
        m_web_context(webkit_web_context_new()) {
    // Set before any window exists, so the limit governs every delivery the windows start.
    set_page_answer_limit(context.config.page_answer_limit);
    // Registered on the shared context before any web view can load a page from it.
    register_asset_scheme(m_web_context.get(), *context.assets, context.config.content_security_policy);
    auto links = std::make_shared<PageLinks>();
    for (std::size_t i = 0; i < context.config.windows.size(); ++i) {
      const auto& config = context.config.windows[i];
      // secrets.at(i) throws if there are fewer secrets than window configs; create_gtk_shell
      // makes exactly one per config. The destroy callback captures this.
      m_windows.push_back(std::make_unique<ShellWindow>(config, std::move(secrets.at(i)), m_web_context.get(),
                                                        context.window_icon, m_permissions, m_handler,
                                                        [this] { on_window_destroyed(); }));
      // The same link goes both into the list that events fan out over and into the window's
      // handle, so both see it empty once the window is detached.
      links->push_back(m_windows.back()->link());
      m_handles.push_back(std::make_shared<GtkWindowHandle>(config.label, m_windows.back()->link()));
    }
    m_links = std::move(links);
    // run uses this count to decide whether to enter the loop, and each window's destroy callback
    // counts it down.
    m_open_windows = m_windows.size();
  }

  // Clearing the windows first keeps every other member alive while the ShellWindows are torn
  // down, including m_open_windows, which their destroy callback touches.
  ~GtkShell() override { m_windows.clear(); }

  void emit(std::string event, std::string payload_json) override {
    post_to_page(delivery(std::move(event), std::move(payload_json)));
  }

  void emit_latest(std::string event, std::string slot, TakePayload take) override {
    // A newer post with the same slot replaces one still waiting. take runs only when the work
    // itself runs, on the main thread; an empty payload hands nothing and releases the queue at
    // once.
    post_latest_to_page(std::move(slot),
                        [links = m_links, event = std::move(event), take = std::move(take)](Handled handled) {
                          const auto payload = take();
                          if (!payload) {
                            handled();
                            return;
                          }
                          deliver_to_pages(*links, event, *payload, std::move(handled));
                        });
  }

  void dispatch(std::function<void()> work) override { post_to_main_loop(std::move(work)); }

  std::shared_ptr<Window> window(std::string_view label) override {
    // Linear search by label; the first match wins, and null means no such window.
    const auto found = std::ranges::find(m_handles, label, &GtkWindowHandle::label);
    return found == m_handles.end() ? nullptr : *found;
  }

  int run() override {
    // The order is fixed: the windows are shown, the hook runs, and only then do the start pages
    // load, so the hook always runs before any page exists.
    for (const auto& window : m_windows) window->show();
    if (m_setup) m_setup(*this);
    for (const auto& window : m_windows) window->load_start_page();
    // With no windows, nothing would ever quit the loop, so it is skipped and run returns at once.
    if (m_open_windows > 0) g_main_loop_run(m_loop.get());
    return 0;
  }

 private:
  PageWork delivery(std::string event, std::string payload_json) const {
    // Captures the shared link list rather than this, so the queued work does not point back into
    // the shell.
    return [links = m_links, event = std::move(event), payload = std::move(payload_json)](Handled handled) {
      deliver_to_pages(*links, event, payload, std::move(handled));
    };
  }

  // Hands the event to every page, handled once every page has handled it.
  static void deliver_to_pages(const PageLinks& links, const std::string& event, const std::string& payload,
                               Handled handled) {
    // One more than the number of pages. The extra count is released by the final page_done()
    // after the loop, so handled cannot fire while pages are still being handed the event. With
    // two links the counter starts at 3 and reaches 0 after both pages and the final call; with
    // none, the final call alone takes it from 1 to 0.
    auto pages_left = std::make_shared<std::size_t>(links.size() + 1);
    const Handled page_done = [pages_left, handled = std::move(handled)] {
      if (--*pages_left == 0) handled();
    };
    for (const auto& link : links) link->deliver_event(event, payload, page_done);
    page_done();
  }

  void on_window_destroyed() {
    // The last window destroyed ends the loop, and run returns 0.
    if (--m_open_windows == 0) g_main_loop_quit(m_loop.get());
  }

  PermissionTable m_permissions;
  CommandHandler m_handler;
  SetupHook m_setup;
  std::unique_ptr<GMainLoop, MainLoopUnref> m_loop;
  GObjectPtr<WebKitWebContext> m_web_context;
  std::vector<std::unique_ptr<ShellWindow>> m_windows;
  // Fixed once built, so other threads may read them.
  std::shared_ptr<const PageLinks> m_links;
  std::vector<std::shared_ptr<GtkWindowHandle>> m_handles;
  std::size_t m_open_windows = 0;
};

}  // namespace

std::expected<std::unique_ptr<Shell>, std::string> create_gtk_shell(AppContext context, CommandHandler handler,
                                                                    SetupHook setup) {
  // The constructor dereferences the asset table, so it must be checked before anything is built.
  if (context.assets == nullptr) return std::unexpected(std::string("The shell has no asset table"));
  // The program class of the windows; set once per process, before GTK reads it.
  if (g_get_prgname() == nullptr) {
    g_set_prgname(context.config.identifier.c_str());
    g_set_application_name(context.config.product_name.c_str());
  }
  std::vector<FrameSecret> secrets;
  for (std::size_t i = 0; i < context.config.windows.size(); ++i) {
    // All secrets are made before GTK is initialised, so a failure here returns before the display
    // is touched.
    auto secret = FrameSecret::generate();
    if (!secret) return std::unexpected(secret.error());
    secrets.push_back(std::move(*secret));
  }
  // Called with no arguments, so no command-line GTK options are parsed.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("Cannot open the display"));
  return std::make_unique<GtkShell>(std::move(context), std::move(secrets), std::move(handler), std::move(setup));
}

}  // namespace kestrune::shell
