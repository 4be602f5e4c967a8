#include "shell/page_link.h"

#include "shell/bridge_scripts.h"
#include "text/utf8.h"

namespace kestrune::shell {
namespace {

// GVariant strings are NUL-terminated valid UTF-8: invalid bytes and NULs become U+FFFD.
GVariant* variant_text(std::string_view bytes) {
  std::string text = text::to_valid_utf8(bytes);
  if (text.find('\0') == std::string::npos) return g_variant_new_string(text.c_str());
  std::string clean;
  clean.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      text::append_utf8(clean, text::replacement_character);
    } else {
      clean += c;
    }
  }
  return g_variant_new_string(clean.c_str());
}

// What a latest-only delivery's end needs: the link, kept alive until then, and the event.
struct LatestDelivery {
  std::shared_ptr<PageLink> link;
  std::string event;
};

}  // namespace

void PageLink::deliver_reply(std::string_view call_id, const Reply::Outcome& outcome) {
  if (outcome.has_value()) {
    deliver("resolve", call_id, *outcome);
  } else {
    deliver("reject", call_id, outcome.error());
  }
}

void PageLink::deliver_event(std::string_view event, std::string_view payload_json) {
  if (m_listeners.listens(event)) deliver("event", event, payload_json);
}

void PageLink::deliver_latest(const std::string& event, std::string payload_json) {
  // Without a view no delivery would end.
  if (m_view == nullptr || !m_listeners.listens(event)) return;
  if (m_handling.contains(event)) {
    m_waiting[event] = std::move(payload_json);
    return;
  }
  m_handling.insert(event);
  deliver("event", event, payload_json, &PageLink::on_latest_handled, new LatestDelivery{shared_from_this(), event});
}

void PageLink::on_latest_handled(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<LatestDelivery> delivery(static_cast<LatestDelivery*>(data));
  // Whatever became of the call (a page gone, a failed listener), the next may go.
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  delivery->link->latest_handled(delivery->event);
}

void PageLink::latest_handled(const std::string& event) {
  m_handling.erase(event);
  const auto waiting = m_waiting.find(event);
  if (waiting == m_waiting.end()) return;
  std::string payload = std::move(waiting->second);
  m_waiting.erase(waiting);
  deliver_latest(event, std::move(payload));
}

void PageLink::forget_page() {
  m_listeners.clear();
  m_handling.clear();
  m_waiting.clear();
}

void PageLink::set_title(const std::string& title) {
  if (m_window != nullptr) gtk_window_set_title(m_window, text::to_valid_utf8(title).c_str());
}

void PageLink::set_always_on_top(bool on_top) {
  if (m_window != nullptr) gtk_window_set_keep_above(m_window, on_top ? TRUE : FALSE);
}

std::optional<std::string> PageLink::title() const {
  if (m_window == nullptr) return std::nullopt;
  const char* title = gtk_window_get_title(m_window);
  return std::string(title != nullptr ? title : "");
}

void PageLink::close() {
  if (m_window != nullptr) gtk_window_close(m_window);
}

void PageLink::deliver(std::string_view kind, std::string_view name, std::string_view text, GAsyncReadyCallback done,
                       gpointer done_data) {
  if (m_view == nullptr) return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "kind", variant_text(kind));
  g_variant_builder_add(&builder, "{sv}", "name", variant_text(name));
  g_variant_builder_add(&builder, "{sv}", "text", variant_text(text));
  g_autoptr(GVariant) arguments = g_variant_ref_sink(g_variant_builder_end(&builder));
  const std::string_view body = delivery_script();
  // The page's bridge settles or dispatches; only the end of it matters to the shell.
  webkit_web_view_call_async_javascript_function(m_view, body.data(), static_cast<gssize>(body.size()), arguments,
                                                 nullptr, nullptr, nullptr, done, done_data);
}

}  // namespace kestrune::shell
