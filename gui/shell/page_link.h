#pragma once
// A window's widgets as seen by whatever may outlive them (replies, window handles, queued
// events): valid until the window is destroyed, then empty. Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "shell/event_listeners.h"
#include "shell/reply.h"

namespace kestrune::shell {

class PageLink : public std::enable_shared_from_this<PageLink> {
 public:
  PageLink(GtkWindow* window, WebKitWebView* view) : m_window(window), m_view(view) {}

  // The window is being destroyed; every later call does nothing.
  void detach() {
    m_window = nullptr;
    m_view = nullptr;
  }

  // Settles the page's call `call_id`. A page loaded since the call does not know the id
  // and ignores it.
  void deliver_reply(std::string_view call_id, const Reply::Outcome& outcome);
  // Only an event the page listens to is delivered.
  void deliver_event(std::string_view event, std::string_view payload_json);
  // The same for an event whose payload replaces every earlier one of its name: while the
  // page is still handling one, only the newest to come waits, and follows once the page is
  // done. A page that falls behind skips payloads instead of lagging ever further.
  void deliver_latest(const std::string& event, std::string payload_json);
  // A new page has replaced the old one: its listeners and what it was handling went with it.
  void forget_page();
  EventListeners& listeners() { return m_listeners; }
  void set_title(const std::string& title);
  void set_always_on_top(bool on_top);
  // The window's title; none once the window is gone.
  std::optional<std::string> title() const;
  void close();

 private:
  // Hands one message to the page's bridge: kind "resolve" or "reject" with a call id, or
  // "event" with an event name. Every text travels as a function argument, never as script
  // source, so no payload can change what runs.
  // `done` runs once the page has handled it.
  void deliver(std::string_view kind, std::string_view name, std::string_view text, GAsyncReadyCallback done = nullptr,
               gpointer done_data = nullptr);
  static void on_latest_handled(GObject* view, GAsyncResult* result, gpointer data);
  void latest_handled(const std::string& event);

  GtkWindow* m_window;
  WebKitWebView* m_view;
  EventListeners m_listeners;
  // Latest-only events the page is handling, and the newest payload waiting behind each.
  std::set<std::string, std::less<>> m_handling;
  std::map<std::string, std::string, std::less<>> m_waiting;
};

}  // namespace kestrune::shell
