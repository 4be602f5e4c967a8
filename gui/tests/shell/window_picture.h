#pragma once
// What a picture of a window shows, for the tests that wait for a page to render.
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kestrune::shell::testing {

// A window whose view has not painted yet is one flat colour; a page shows text.
bool shows_a_page(GdkPixbuf* picture);

}  // namespace kestrune::shell::testing
