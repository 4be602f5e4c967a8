#include "shell/shell_window.h"

#include <optional>
#include <string>

#include "log/debug_switch.h"
#include "log/stderr_line.h"
#include "shell/app_origin.h"
#include "shell/main_loop.h"

namespace kestrune::shell {
namespace {

// The script message channel of the bridge: window.webkit.messageHandlers.kestrune.
constexpr const char* message_channel = "kestrune";

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return std::nullopt;
  g_autoptr(JSCValue) property = jsc_value_object_get_property(object, name);
  if (!jsc_value_is_string(property)) return std::nullopt;
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(property);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return std::string(data, size);
}

// Settles by queueing the outcome for the page, so a reply from any thread reaches it on
// the main thread in order with everything else sent.
Reply reply_to(std::shared_ptr<PageLink> link, std::string call_id) {
  return Reply([link = std::move(link), call_id = std::move(call_id)](Reply::Outcome outcome) {
    post_to_page([link, call_id, outcome = std::move(outcome)](Handled handled) {
      link->deliver_reply(call_id, outcome, std::move(handled));
    });
  });
}

// Only pages of the app origin are shown: links, form targets, script navigation, a file
// dropped on the window (which would open file://) and new windows are all refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && is_app_page(uri)) return FALSE;
  } else if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GObjectPtr<WebKitUserContentManager> content_with_bridge(const std::string& bridge_script) {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string allowed_pages = std::string(app_origin_prefix) + "*";
  const char* const allow_list[] = {allowed_pages.c_str(), nullptr};
  g_autoptr(WebKitUserScript) bridge =
      webkit_user_script_new(bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content.get(), bridge);
  return content;
}

WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* content) {
  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  // The page's console is only for debugging: it may show error texts of the broker.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, log::debug_enabled());
  // Keys and the wheel scroll at once. The page keeps the orders in view in place as orders
  // arrive by setting the scroll, which would cut an animated scroll short: End would stop
  // wherever the next order caught it.
  webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  return view;
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
  if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) return;
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                        icon.height, icon.width * 4, nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

ShellWindow::ShellWindow(const WindowConfig& config, FrameSecret secret, WebKitWebContext* context,
                         const WindowIcon& icon, const PermissionTable& permissions, const CommandHandler& handler,
                         std::function<void()> on_destroyed)
    : m_start_page(config.start_page),
      m_secret(std::move(secret)),
      m_handler(handler),
      m_on_destroyed(std::move(on_destroyed)),
      m_content(content_with_bridge(m_secret.bridge_script())) {
  // Connected before the channel is registered, so no message can arrive unseen.
  g_signal_connect(m_content.get(), (std::string("script-message-received::") + message_channel).c_str(),
                   G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(m_content.get(), message_channel);

  m_view = new_web_view(context, m_content.get());
  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(m_window);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry minimum{};
  minimum.min_width = config.min_width;
  minimum.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  set_icon(window, icon);
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
  g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
  m_link = std::make_shared<PageLink>(window, m_view);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  m_builtins = std::make_unique<BuiltinCommands>(config.label, permissions, m_link);
}

ShellWindow::~ShellWindow() {
  g_signal_handlers_disconnect_by_data(m_content.get(), this);
  if (m_window != nullptr) {
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
    m_link->detach();
    gtk_widget_destroy(m_window);
  }
}

void ShellWindow::show() {
  if (m_window != nullptr) gtk_widget_show_all(m_window);
}

void ShellWindow::load_start_page() {
  if (m_view != nullptr) webkit_web_view_load_uri(m_view, (std::string(app_origin_prefix) + m_start_page).c_str());
}

void ShellWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
  static_cast<ShellWindow*>(self)->handle_call(webkit_javascript_result_get_js_value(message));
}

// A new page has replaced the old one, whose listeners went with it. The new page's calls
// come only after this, since its scripts run once the load is committed.
void ShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<ShellWindow*>(self)->m_link->page_gone();
}

void ShellWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<ShellWindow*>(self)->m_link->page_gone();
}

void ShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  window->m_link->detach();
  window->m_window = nullptr;
  window->m_view = nullptr;
  window->m_on_destroyed();
}

// A call is {id, cmd, args, secret} with four texts, args being the JSON of the argument
// object. Neither the call nor its reply is ever logged: save_config carries the password.
void ShellWindow::handle_call(JSCValue* message) {
  const char* page = m_view != nullptr ? webkit_web_view_get_uri(m_view) : nullptr;
  if (page == nullptr || !is_app_page(page)) {
    log::write_stderr_line("[shell] refused a call from a page outside the app origin");
    return;
  }
  // The address above is the top frame's; only the secret shows the call comes from there.
  const auto secret = string_property(message, "secret");
  if (!secret || !m_secret.matches(*secret)) {
    log::write_stderr_line("[shell] refused a call from a frame other than the page's top frame");
    return;
  }
  auto call_id = string_property(message, "id");
  if (!call_id) return;  // not sent by the bridge: there is no promise to settle
  Reply reply = reply_to(m_link, std::move(*call_id));
  auto command = string_property(message, "cmd");
  auto args_json = string_property(message, "args");
  if (!command || !args_json) {
    reply.reject("Malformed call");
    return;
  }
  if (BuiltinCommands::is_builtin(*command)) {
    // Pages of any other origin were refused above.
    m_builtins->call(*command, *args_json, CallOrigin::local, std::move(reply));
    return;
  }
  try {
    m_handler(std::move(*command), std::move(*args_json), std::move(reply));
  } catch (...) {
    // A Reply the handler did not keep settled itself as the exception destroyed it. The
    // exception's text may quote the arguments, so it is not shown.
    log::write_stderr_line("[shell] the command handler failed");
  }
}

}  // namespace kestrune::shell
