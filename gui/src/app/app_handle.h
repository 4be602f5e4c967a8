#pragma once
// What the application needs of the desktop shell: events to the page and the windows by
// label. The shell implements it; tests put a fake behind it. Usable from any thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/state_outbox.h"

namespace kestrune::app {

// The label of the one window that shows the front end.
inline constexpr std::string_view main_window_label = "main";

class AppWindow {
 public:
  virtual ~AppWindow() = default;
  virtual void set_title(std::string title) = 0;
  // Asks the window to close, as when the user closes it.
  virtual void close() = 0;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends an event to the page. An event that cannot be delivered is lost; nobody retries.
  virtual void emit(std::string event, std::string payload_json) = 0;
  // As emit, for a value of which at most one waits for the page: while one sent under the
  // same `slot` still waits, it is dropped and this one goes behind everything sent so far.
  // `take` is called when its turn comes and gives the payload JSON then, or none to send
  // nothing.
  using TakePayload = std::function<std::optional<std::string>()>;
  virtual void emit_latest(std::string event, std::string slot, TakePayload take) = 0;
  // The window with this label; null when there is none.
  virtual std::shared_ptr<AppWindow> window(std::string_view label) = 0;

  // The account states on their way to the page through this handle.
  StateOutbox& state_outbox() { return m_state_outbox; }

 private:
  StateOutbox m_state_outbox;
};

}  // namespace kestrune::app
