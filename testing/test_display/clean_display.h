#pragma once
// The clean start of every window test, whatever an earlier test left on the shared X server
// (a test that ended mid-press, its xdotool killed with it, leaves the key held for every
// later test: each Tab then arrives as Shift+Tab).
namespace kestrune::test_display {

// Releases every key and pointer button held down, unlocks locked modifiers, turns the
// repeating of held keys off (a key that a busy machine holds a little long types once; a
// test that holds one on purpose turns it on around it) and puts the pointer in the screen's
// bottom-right corner, away from the windows, which open at the top left. Throws when the
// display cannot be opened, has no XTEST extension, or is still not clean afterwards.
void clean_display();

}  // namespace kestrune::test_display
