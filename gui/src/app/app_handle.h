#pragma once
// What the application needs of the desktop shell: events to the page and the windows by
// label. The shell implements it; tests put a fake behind it. Usable from any thread.
#include <memory>
#include <string>
#include <string_view>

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
  // As emit, for a payload of values the page shows as they stand now: the next event of the
  // same name takes its place while it waits for the page with nothing sent after it.
  virtual void emit_latest(std::string event, std::string payload_json) = 0;
  // The window with this label; null when there is none.
  virtual std::shared_ptr<AppWindow> window(std::string_view label) = 0;
};

}  // namespace kestrune::app
