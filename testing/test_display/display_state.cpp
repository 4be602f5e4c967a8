#include "test_display/display_state.h"

#include "test_display/open_display.h"

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/XKBlib.h>

namespace kestrune::test_display {

DisplayState display_state() {
  const OwnedDisplay owned = open_display();
  Display* display = owned.get();
  DisplayState state;

  char keys[32] = {};
  XQueryKeymap(display, keys);
  for (int code = 0; code < 256; ++code) {
    if ((keys[code / 8] >> (code % 8)) & 1) state.keys_down.push_back(code);
  }

  ::Window root = 0;
  ::Window child = 0;
  int window_x = 0;
  int window_y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &state.pointer_x, &state.pointer_y, &window_x,
                &window_y, &mask);
  const unsigned int button_masks[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
  for (int button = 1; button <= 5; ++button) {
    if (mask & button_masks[button - 1]) state.buttons_down.push_back(button);
  }

  XKeyboardState keyboard;
  XGetKeyboardControl(display, &keyboard);
  state.auto_repeat = keyboard.global_auto_repeat == AutoRepeatModeOn;

  XkbStateRec modifiers;
  XkbGetState(display, XkbUseCoreKbd, &modifiers);
  state.modifiers_locked = modifiers.locked_mods != 0 || modifiers.latched_mods != 0;

  state.screen_width = DisplayWidth(display, DefaultScreen(display));
  state.screen_height = DisplayHeight(display, DefaultScreen(display));
  return state;
}

}  // namespace kestrune::test_display
