#include "test_display/clean_display.h"

#include <stdexcept>
#include <string>

#include "test_display/display_state.h"
#include "test_display/open_display.h"

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

namespace kestrune::test_display {
namespace {

bool is_clean(const DisplayState& state) {
  return state.keys_down.empty() && state.buttons_down.empty() && !state.auto_repeat && !state.modifiers_locked &&
         state.pointer_x == state.screen_width - 1 && state.pointer_y == state.screen_height - 1;
}

}  // namespace

void clean_display() {
  const DisplayState before = display_state();
  if (is_clean(before)) return;
  const OwnedDisplay owned = open_display();
  Display* display = owned.get();
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    throw std::runtime_error("the test display has no XTEST extension");
  }
  // Released as the client that pressed them would have: through the server's test device.
  for (const int button : before.buttons_down) XTestFakeButtonEvent(display, button, False, CurrentTime);
  for (const int key : before.keys_down) XTestFakeKeyEvent(display, key, False, CurrentTime);
  XkbLockModifiers(display, XkbUseCoreKbd, 0xff, 0);
  XkbLatchModifiers(display, XkbUseCoreKbd, 0xff, 0);
  XAutoRepeatOff(display);
  XTestFakeMotionEvent(display, DefaultScreen(display), before.screen_width - 1, before.screen_height - 1, CurrentTime);
  XSync(display, False);

  const DisplayState after = display_state();
  if (!is_clean(after)) {
    throw std::runtime_error("the test display stayed unclean: " + std::to_string(after.keys_down.size()) +
                             " keys and " + std::to_string(after.buttons_down.size()) + " buttons held, pointer at " +
                             std::to_string(after.pointer_x) + "," + std::to_string(after.pointer_y));
  }
}

}  // namespace kestrune::test_display
