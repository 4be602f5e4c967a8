#pragma once
// A connection to the display DISPLAY names, closed when its owner goes.
#include <memory>

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/Xlib.h>

namespace kestrune::test_display {

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using OwnedDisplay = std::unique_ptr<Display, CloseDisplay>;

// Throws when the display cannot be opened.
OwnedDisplay open_display();

}  // namespace kestrune::test_display
