// The real program on the X server: the window "main" titled by the setup hook with its
// minimum size, the page answered by the native get_version, a picture of the window kept
// as a test artefact, and the process ending with status 0 when the user closes the window.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "child_process/child_process.h"
#include "shell_harness.h"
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

// The visible window of the process, polled until it appears or the limit passes.
std::string visible_window_of(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  do {
    std::istringstream ids(
        command_output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    if (std::string id; ids >> id) return id;
    std::this_thread::sleep_for(20ms);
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

// The text selected in the window (the X primary selection), read within `limit`.
std::string primary_selection(std::chrono::milliseconds limit) {
  struct Request {
    bool answered = false;
    std::string text;
  } request;
  gtk_clipboard_request_text(
      gtk_clipboard_get(GDK_SELECTION_PRIMARY),
      [](GtkClipboard*, const gchar* text, gpointer data) {
        auto* self = static_cast<Request*>(data);
        self->answered = true;
        if (text != nullptr) self->text = text;
      },
      &request);
  const auto deadline = Clock::now() + limit;
  while (!request.answered && Clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  // A late answer must not find the request gone: wait it out. GTK answers every request,
  // with nothing when the owner stays silent past its own selection timeout.
  while (!request.answered) g_main_context_iteration(nullptr, TRUE);
  return request.text;
}

// All the page's text, as a user selecting it would get it, once it holds `wanted`.
std::string page_text_once_it_holds(const std::string& window_id, const std::string& wanted,
                                    std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string text;
  command_output("xdotool windowfocus --sync " + window_id);
  do {
    command_output("xdotool key --clearmodifiers ctrl+a");
    text = primary_selection(1s);
    if (text.find(wanted) != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < deadline);
  return text;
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

TEST(ProgramWindow, TitledAnsweredRenderedAndClosedByTheUser) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  // A configuration folder with nothing in it: the program starts without settings and
  // without touching the credential store.
  auto program = child_process::ChildProcess::start(
      KESTRUNE_PROGRAM, {KESTRUNE_PROGRAM},
      {{"APPDATA", KESTRUNE_ARTEFACT_DIR "/no-config"}, {"KESTRUNE_DEBUG", std::nullopt}}, KESTRUNE_ARTEFACT_DIR);
  ASSERT_TRUE(program) << program.error();

  const std::string id = visible_window_of(program->pid(), 10s);
  ASSERT_FALSE(id.empty()) << "no window; the program wrote: " << program->standard_error();
  const XWindow xid = std::stoul(id);

  EXPECT_EQ(title_once(id, expected_title, 5s), expected_title);
  const std::string hints = command_output("xprop -id " + id + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 900 by 500"), std::string::npos) << hints;
  EXPECT_TRUE(save_once_rendered(xid, KESTRUNE_ARTEFACT_DIR "/program_window.png", 10s))
      << "the page never showed in the window";
  // The badge holds the version only once the native side has answered the page's call.
  const std::string text = page_text_once_it_holds(id, "v0.9.360 (6059ce93)", 5s);
  EXPECT_NE(text.find("v0.9.360 (6059ce93)"), std::string::npos) << text;

  ask_to_close(xid);
  EXPECT_EQ(program->wait_for(5s), 0) << program->standard_error();
}

}  // namespace
}  // namespace kestrune::shell::testing
