// Every window test starts from a clean display, whatever an earlier test left on the X
// server of the tests, which never resets between them: here a client killed while it held
// Shift and the first pointer button, with Caps Lock locked, repeating keys turned on and the
// pointer over the place where windows open.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "child_process/child_process.h"
#include "shell_harness.h"
#include "test_display/display_state.h"

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/Xlib.h>

namespace kestrune::shell::testing {
namespace {

using namespace std::chrono_literals;
using test_display::display_state;
using test_display::DisplayState;

void turn_auto_repeat_on() {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XAutoRepeatOn(display);
  XCloseDisplay(display);
}

TEST(CleanDisplay, AWindowTestStartsCleanAfterAClientWasKilledMidPress) {
  auto client = child_process::ChildProcess::start(
      "/usr/bin/xdotool",
      {"xdotool", "mousemove", "300", "200", "key", "Caps_Lock", "keydown", "shift", "mousedown", "1", "sleep", "600"},
      {}, KESTRUNE_ARTEFACT_DIR);
  ASSERT_TRUE(client) << client.error();
  // Killed once it holds what it pressed.
  const auto deadline = std::chrono::steady_clock::now() + hang_limit;
  for (DisplayState now = display_state(); now.buttons_down.empty() && std::chrono::steady_clock::now() < deadline;
       now = display_state()) {
    std::this_thread::sleep_for(20ms);
  }
  ::kill(client->pid(), SIGKILL);
  ASSERT_EQ(client->wait_for(hang_limit), 128 + SIGKILL);
  ASSERT_NO_FATAL_FAILURE(turn_auto_repeat_on());
  const DisplayState left = display_state();
  ASSERT_FALSE(left.keys_down.empty());
  ASSERT_EQ(left.buttons_down, std::vector<int>{1});
  ASSERT_TRUE(left.modifiers_locked);
  ASSERT_TRUE(left.auto_repeat);

  // The next window test, as it starts.
  ShellHarness harness(ShellHarness::test_context("close.html"));
  const DisplayState start = display_state();
  EXPECT_EQ(start.keys_down, std::vector<int>{});
  EXPECT_EQ(start.buttons_down, std::vector<int>{});
  EXPECT_FALSE(start.modifiers_locked);
  EXPECT_FALSE(start.auto_repeat);
  EXPECT_EQ(start.pointer_x, start.screen_width - 1);
  EXPECT_EQ(start.pointer_y, start.screen_height - 1);
}

}  // namespace
}  // namespace kestrune::shell::testing
