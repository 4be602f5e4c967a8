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

void PageLink::deliver(std::string_view kind, std::string_view name, std::string_view text) {
  if (m_view == nullptr) return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "kind", variant_text(kind));
  g_variant_builder_add(&builder, "{sv}", "name", variant_text(name));
  g_variant_builder_add(&builder, "{sv}", "text", variant_text(text));
  g_autoptr(GVariant) arguments = g_variant_ref_sink(g_variant_builder_end(&builder));
  const std::string_view body = delivery_script();
  // The page's bridge settles or dispatches; nothing comes back that the shell needs.
  webkit_web_view_call_async_javascript_function(m_view, body.data(), static_cast<gssize>(body.size()), arguments,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kestrune::shell
