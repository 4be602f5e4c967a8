#pragma once
// The desktop shell as the program sees it: windows showing the embedded front end, calls
// from the page handed to one command handler, events sent to the page. The GTK/WebKit
// implementation is gtk_shell.h; tests of the program put a fake behind the same interface.
//
// Replies, events, dispatched work and window changes all travel through one queue onto
// the main thread, so the page receives replies and events in the order they were sent.
// The queue hands the page one reply or event at a time, the next once it was handled.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/reply.h"

namespace kestrune::shell {

// A window, by its label. Usable from any thread; the change happens on the main thread,
// in order with replies and events. Once the window is gone the calls do nothing.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual void set_title(std::string title) = 0;
  virtual void close() = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Sends an event to the page of every window that listens to it: the listeners of `event`
  // receive `payload_json` parsed. From any thread; an event sent before the page listens
  // is lost.
  virtual void emit(std::string event, std::string payload_json) = 0;

  // As emit, for a value of which at most one waits for the page: while one posted under
  // the same `slot` still waits, it is dropped and this one goes behind everything sent so
  // far. `take` is called on the main thread when its turn comes and gives the payload JSON
  // then, or none to send nothing; so the sender may still change what a waiting value
  // carries. From any thread.
  using TakePayload = std::function<std::optional<std::string>()>;
  virtual void emit_latest(std::string event, std::string slot, TakePayload take) = 0;

  // Runs `work` on the main thread, after everything queued before it. From any thread.
  virtual void dispatch(std::function<void()> work) = 0;

  // The window with this label; null when there is none.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;

  // Main thread only: shows the windows, runs the setup hook, loads the start pages and
  // runs the main loop until the last window has closed; returns the exit code (0).
  virtual int run() = 0;
};

// Called on the main thread for every call from the top frame of a page of the app origin,
// with the command name, its argument object as JSON text and the Reply to settle (from
// any thread). Every name reaches it except the shell's built-in "plugin:" commands, which
// the shell checks against the permission table and answers itself: unknown commands are
// its business.
using CommandHandler = std::function<void(std::string command, std::string args_json, Reply reply)>;

// Called once on the main thread by run(), after the windows exist and before any page is
// loaded, so no call reaches the handler before the hook has run.
using SetupHook = std::function<void(Shell& shell)>;

}  // namespace kestrune::shell
