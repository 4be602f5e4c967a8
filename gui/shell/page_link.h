#pragma once
// A window's widgets as seen by whatever may outlive them (replies, window handles, queued
// events): valid until the window is destroyed, then empty. Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/event_listeners.h"
#include "shell/main_loop.h"
#include "shell/reply.h"

namespace kestrune::shell {

class PageLink {
 public:
  PageLink(GtkWindow* window, WebKitWebView* view) : m_window(window), m_view(view) {}

  // The window is being destroyed; every later call does nothing, and what the page was
  // handed counts as handled.
  void detach();
  // The page was replaced or its process ended: its listeners went with it, and what it was
  // handed counts as handled, so nothing waits for a page that is no longer there.
  void page_gone();

  // Settles the page's call `call_id`. A page loaded since the call does not know the id
  // and ignores it. `handled` is called once the page has run its part.
  void deliver_reply(std::string_view call_id, const Reply::Outcome& outcome, Handled handled);
  // Only an event the page listens to is delivered; its listeners have run when `handled`
  // is called.
  void deliver_event(std::string_view event, std::string_view payload_json, Handled handled);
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
  void deliver(std::string_view kind, std::string_view name, std::string_view text, Handled handled);
  static void on_delivered(GObject* view, GAsyncResult* result, gpointer waiting);

  GtkWindow* m_window;
  WebKitWebView* m_view;
  EventListeners m_listeners;
  // The handled calls of messages the page has not finished yet; each is emptied once called.
  std::vector<std::shared_ptr<Handled>> m_waiting;
};

}  // namespace kestrune::shell
