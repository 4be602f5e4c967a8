// The real program on the X server: the window "main" titled by the setup hook with its
// minimum size, a picture of the page kept as a test artefact, and the process ending with
// status 0 when the user closes the window or presses Ctrl+W. (The page switches text selection off, so what
// it shows is read in gui/tests/page_window, where a probe script reports it.)
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "child_process/child_process.h"
#include "shell_harness.h"
#include "test_display/clean_display.h"
#include "window_picture.h"

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace kestrune::shell::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An X window id; `Window` here is the shell's.
using XWindow = ::Window;

constexpr const char* expected_title = "kestrune v0.9.360 (6059ce93)";

// The visible window of the program, polled until it appears; empty at once when the
// program has ended, or when the limit passes.
std::string visible_window_of(child_process::ChildProcess& program) {
  const auto deadline = Clock::now() + hang_limit;
  do {
    std::istringstream ids(
        command_output("xdotool search --onlyvisible --pid " + std::to_string(program.pid()) + " 2>/dev/null"));
    if (std::string id; ids >> id) return id;
    if (program.wait_for(20ms)) return {};
  } while (Clock::now() < deadline);
  return {};
}

std::string title_of(const std::string& window_id) {
  const std::string line = command_output("xprop -id " + window_id + " -notype _NET_WM_NAME");
  const auto first = line.find('"');
  const auto last = line.rfind('"');
  return first == std::string::npos || last <= first ? std::string() : line.substr(first + 1, last - first - 1);
}

// The title once it is `expected`, or the last one seen when the limit passes first.
std::string title_once(const std::string& window_id, const std::string& expected, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string title = title_of(window_id);
  while (title != expected && Clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    title = title_of(window_id);
  }
  return title;
}

// The window's pixels as the X server has them, once the page shows, kept in `artefact`.
bool save_once_rendered(XWindow xid, const char* artefact, std::chrono::milliseconds limit) {
  GdkWindow* root = gdk_get_default_root_window();
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    XWindowAttributes attributes;
    XWindow child = 0;
    int x = 0;
    int y = 0;
    if (XGetWindowAttributes(display, xid, &attributes) != 0 &&
        XTranslateCoordinates(display, xid, attributes.root, 0, 0, &x, &y, &child) != 0) {
      g_autoptr(GdkPixbuf) picture = gdk_pixbuf_get_from_window(root, x, y, attributes.width, attributes.height);
      if (picture != nullptr && shows_a_page(picture)) {
        return gdk_pixbuf_save(picture, artefact, "png", nullptr, nullptr);
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// What the window manager sends when the user clicks the close button.
void ask_to_close(XWindow xid) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, xid, False, NoEventMask, &event);
  XFlush(display);
}

class ProgramWindow : public ::testing::Test {
 protected:
  ProgramWindow() { test_display::clean_display(); }
};

TEST_F(ProgramWindow, TitledRenderedAndClosedByTheUser) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  // A configuration folder with nothing in it: the program starts without settings and
  // without touching the credential store.
  auto program = child_process::ChildProcess::start(
      KESTRUNE_PROGRAM, {KESTRUNE_PROGRAM},
      {{"APPDATA", KESTRUNE_ARTEFACT_DIR "/no-config"}, {"KESTRUNE_DEBUG", std::nullopt}}, KESTRUNE_ARTEFACT_DIR);
  ASSERT_TRUE(program) << program.error();

  const std::string id = visible_window_of(*program);
  ASSERT_FALSE(id.empty()) << "no window; the program wrote: " << program->standard_error();
  const XWindow xid = std::stoul(id);

  EXPECT_EQ(title_once(id, expected_title, hang_limit), expected_title);
  const std::string hints = command_output("xprop -id " + id + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 900 by 500"), std::string::npos) << hints;
  EXPECT_TRUE(save_once_rendered(xid, KESTRUNE_ARTEFACT_DIR "/program_window.png", hang_limit))
      << "the page never showed in the window";
  ask_to_close(xid);
  EXPECT_EQ(program->wait_for(hang_limit), 0) << program->standard_error();
}

TEST_F(ProgramWindow, CtrlWClosesTheWindowAndTheProcessEndsWithZero) {
  auto program = child_process::ChildProcess::start(
      KESTRUNE_PROGRAM, {KESTRUNE_PROGRAM},
      {{"APPDATA", KESTRUNE_ARTEFACT_DIR "/no-config"}, {"KESTRUNE_DEBUG", std::nullopt}}, KESTRUNE_ARTEFACT_DIR);
  ASSERT_TRUE(program) << program.error();
  const std::string id = visible_window_of(*program);
  ASSERT_FALSE(id.empty()) << "no window; the program wrote: " << program->standard_error();

  // Pressed until the window goes: a press before the page listens does nothing, and the
  // first one after the start-up splash shows only dismisses it.
  const auto deadline = Clock::now() + hang_limit;
  std::optional<int> status;
  while (!status && Clock::now() < deadline) {
    command_output("xdotool windowfocus --sync " + id + " key ctrl+w 2>/dev/null");
    status = program->wait_for(200ms);
  }
  EXPECT_EQ(status, 0) << program->standard_error();
}

}  // namespace
}  // namespace kestrune::shell::testing
