#pragma once
// What a window test finds on the X server of the tests: the server never resets between
// tests, so whatever an earlier test left held or set stays for the next.
#include <vector>

namespace kestrune::test_display {

struct DisplayState {
  // Keycodes of the keys held down.
  std::vector<int> keys_down;
  // Numbers of the pointer buttons held down (1 is the first button).
  std::vector<int> buttons_down;
  // Whether a held key repeats.
  bool auto_repeat = false;
  // Whether a modifier is locked (Caps Lock) or latched.
  bool modifiers_locked = false;
  int pointer_x = 0;
  int pointer_y = 0;
  int screen_width = 0;
  int screen_height = 0;
};

// The state of the display DISPLAY names. Throws when it cannot be opened.
DisplayState display_state();

}  // namespace kestrune::test_display
