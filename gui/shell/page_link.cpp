/*
 * Links queued work to one window's widgets. deliver packs kind, name and text into a GVariant
 * dictionary and calls the bridge's delivery script in the web view without waiting for it. The
 * Handled callback is kept in m_waiting as a shared function. on_delivered calls it when the
 * script call ends, and page_gone or detach call every one still waiting; whichever comes first
 * calls it, and the other finds it empty. The window setters check m_window, which detach clears.
 */
#include "shell/page_link.h"

#include <utility>

#include "shell/bridge_scripts.h"
#include "text/utf8.h"

namespace kestrune::shell {
namespace {

// GVariant strings are NUL-terminated valid UTF-8: invalid bytes and NULs become U+FFFD.
GVariant* variant_text(std::string_view bytes) {
  // For example, the bytes "a\0b" become "a", then U+FFFD, then "b".
  std::string text = text::to_valid_utf8(bytes);
  // The usual case is passed through without a second copy.
  if (text.find('\0') == std::string::npos) return g_variant_new_string(text.c_str());
  std::string clean;
  clean.reserve(text.size());
  // Scanning byte by byte is enough here, since in valid UTF-8 a zero byte is never part of a
  // longer sequence.
  for (const char c : text) {
    if (c == '\0') {
      text::append_utf8(clean, text::replacement_character);
    } else {
      clean += c;
    }
  }
  return g_variant_new_string(clean.c_str());
}

// Calls `handled` unless it was called before.
void call_once(const std::shared_ptr<Handled>& handled) {
  // Emptied before the call, so a second call through the other holder of the same shared_ptr
  // finds nothing to run.
  if (*handled) std::exchange(*handled, nullptr)();
}

}  // namespace

void PageLink::detach() {
  // With both pointers null, every later setter and delivery does nothing.
  m_window = nullptr;
  m_view = nullptr;
  page_gone();
}

void PageLink::page_gone() {
  m_listeners.clear();
  // The list is moved out before any callback runs, so callbacks that add to m_waiting never
  // change the vector being walked.
  for (const auto& handled : std::exchange(m_waiting, {})) call_once(handled);
}

void PageLink::deliver_reply(std::string_view call_id, const Reply::Outcome& outcome, Handled handled) {
  if (outcome.has_value()) {
    deliver("resolve", call_id, *outcome, std::move(handled));
  } else {
    deliver("reject", call_id, outcome.error(), std::move(handled));
  }
}

void PageLink::deliver_event(std::string_view event, std::string_view payload_json, Handled handled) {
  // An event with no listener is handled at once, without a script call.
  if (m_listeners.listens(event)) {
    deliver("event", event, payload_json, std::move(handled));
  } else {
    handled();
  }
}

void PageLink::set_title(const std::string& title) {
  // GTK takes only valid UTF-8, so bad bytes are replaced first.
  if (m_window != nullptr) gtk_window_set_title(m_window, text::to_valid_utf8(title).c_str());
}

void PageLink::set_always_on_top(bool on_top) {
  if (m_window != nullptr) gtk_window_set_keep_above(m_window, on_top ? TRUE : FALSE);
}

std::optional<std::string> PageLink::title() const {
  if (m_window == nullptr) return std::nullopt;
  const char* title = gtk_window_get_title(m_window);
  // A window without a title gives an empty string, which stays distinct from nullopt for a window
  // that is gone.
  return std::string(title != nullptr ? title : "");
}

void PageLink::close() {
  if (m_window != nullptr) gtk_window_close(m_window);
}

void PageLink::deliver(std::string_view kind, std::string_view name, std::string_view text, Handled handled) {
  // No view means nothing was handed to a page, so the queue is released at once.
  if (m_view == nullptr) {
    handled();
    return;
  }
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "kind", variant_text(kind));
  g_variant_builder_add(&builder, "{sv}", "name", variant_text(name));
  g_variant_builder_add(&builder, "{sv}", "text", variant_text(text));
  // ref_sink takes ownership of the floating builder result, and g_autoptr drops that reference
  // when the function returns.
  g_autoptr(GVariant) arguments = g_variant_ref_sink(g_variant_builder_end(&builder));
  const std::string_view body = delivery_script();
  // Entries already called are pruned here, so m_waiting holds only deliveries the page has not
  // finished.
  std::erase_if(m_waiting, [](const auto& waiting) { return !*waiting; });
  auto waiting = std::make_shared<Handled>(std::move(handled));
  m_waiting.push_back(waiting);
  // The page's bridge settles or dispatches synchronously, so the call's end is the end of
  // the page's handling; nothing else comes back that the shell needs.
  webkit_web_view_call_async_javascript_function(m_view, body.data(), static_cast<gssize>(body.size()), arguments,
                                                 nullptr, nullptr, nullptr, on_delivered,
                                                 new std::shared_ptr<Handled>(std::move(waiting)));
}

void PageLink::on_delivered(GObject* view, GAsyncResult* result, gpointer waiting) {
  // The heap copy made in deliver is freed on every path when this unique_ptr goes out of scope.
  const std::unique_ptr<std::shared_ptr<Handled>> handled(static_cast<std::shared_ptr<Handled>*>(waiting));
  // A page that threw or went away has handled it as far as it ever will.
  g_autoptr(JSCValue) value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  // The result and any error are ignored: a settled call, a thrown error and a lost page all count
  // as handled.
  call_once(*handled);
}

}  // namespace kestrune::shell
