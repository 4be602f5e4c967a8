#include "test_display/open_display.h"

#include <stdexcept>

namespace kestrune::test_display {

OwnedDisplay open_display() {
  OwnedDisplay display{XOpenDisplay(nullptr)};
  if (!display) throw std::runtime_error("cannot open the test display (is DISPLAY set?)");
  return display;
}

}  // namespace kestrune::test_display
