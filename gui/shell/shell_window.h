#pragma once
// One window of the shell: a GTK window holding a web view that shows pages of the app
// origin, refuses to go anywhere else, and takes calls only from the bridge in its page's
// top frame: built-in commands go through the permission table, every other call to the
// command handler. Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "shell/builtin_commands.h"
#include "shell/frame_secret.h"
#include "shell/gobject_ptr.h"
#include "shell/page_link.h"
#include "shell/permission_table.h"
#include "shell/shell.h"
#include "shell/shell_config.h"
#include "shell/window_icon.h"

namespace kestrune::shell {

class ShellWindow {
 public:
  // `handler` and `permissions` must outlive the window; `on_destroyed` runs once when the
  // window goes.
  ShellWindow(const WindowConfig& config, FrameSecret secret, WebKitWebContext* context, const WindowIcon& icon,
              const PermissionTable& permissions, const CommandHandler& handler, std::function<void()> on_destroyed);
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;
  ~ShellWindow();

  const std::shared_ptr<PageLink>& link() const { return m_link; }
  void show();
  void load_start_page();

 private:
  static void on_script_message(WebKitUserContentManager* content, WebKitJavascriptResult* message, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  void handle_call(JSCValue* message);

  std::string m_start_page;
  FrameSecret m_secret;
  const CommandHandler& m_handler;
  std::function<void()> m_on_destroyed;
  GObjectPtr<WebKitUserContentManager> m_content;
  GtkWidget* m_window = nullptr;    // GTK owns toplevels; null once destroyed
  WebKitWebView* m_view = nullptr;  // owned by m_window
  std::shared_ptr<PageLink> m_link;
  std::unique_ptr<BuiltinCommands> m_builtins;  // made once the link exists
};

}  // namespace kestrune::shell
