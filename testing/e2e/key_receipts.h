#pragma once
// When key presses reached a window: the moment the X server handed each one to the client
// that owns the window, in the server's own milliseconds, recorded through the server's
// RECORD extension while a KeyReceipts lives.
//
// That hand-over is the last step the machine takes with a press (xdotool's request, the
// server's turn to run); reading the press off its connection and acting on it is the
// program's. So a pair of presses received apart and acted on together was put together by
// the program, whatever the load. The accessibility bus's key listeners were the other
// candidate, but they hear of a key once the window's main loop has dispatched it, after the
// program's own work may have held it back, and the window waits on the bus until every
// listener has answered: they measure what the program did, and a test's listener slows it.
#include <chrono>
#include <memory>
#include <set>
#include <vector>

namespace kestrune::e2e {

class KeyReceipts {
 public:
  // Starts recording the presses the window `window` (an X window id) receives; the first
  // press after this returns is recorded. Throws when the server cannot record.
  explicit KeyReceipts(unsigned long window);
  ~KeyReceipts();
  KeyReceipts(const KeyReceipts&) = delete;
  KeyReceipts& operator=(const KeyReceipts&) = delete;

  // The server's times at which presses of keys other than modifiers (Shift, Alt, ... of a
  // chord) reached the window so far, in order.
  std::vector<std::chrono::milliseconds> presses();

 private:
  struct Recording;
  std::unique_ptr<Recording> m_recording;
};

}  // namespace kestrune::e2e
