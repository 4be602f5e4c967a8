#include "program_window.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "desktop_tool.h"
#include "polling.h"
#include "window_picture.h"

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace kestrune::e2e {
namespace {

using namespace std::chrono_literals;

// xdotool's sleep takes seconds; milliseconds as "0.080", whatever the locale.
std::string seconds_text(std::chrono::milliseconds span) {
  const std::string millis = std::to_string(1000 + span.count() % 1000);
  return std::to_string(span.count() / 1000) + "." + millis.substr(1);
}

GdkPixbuf* picture_of(unsigned long xid) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XWindowAttributes attributes;
  ::Window child = 0;
  int x = 0;
  int y = 0;
  if (XGetWindowAttributes(display, xid, &attributes) == 0 ||
      XTranslateCoordinates(display, xid, attributes.root, 0, 0, &x, &y, &child) == 0) {
    return nullptr;
  }
  return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, attributes.width, attributes.height);
}

}  // namespace

ProgramWindow ProgramWindow::find(pid_t pid, std::chrono::milliseconds limit) {
  if (!gtk_init_check(nullptr, nullptr)) return ProgramWindow({});
  std::string id;
  const bool shown = eventually(
      [&] {
        std::istringstream ids(desktop_tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
        if (!(ids >> id)) return false;
        g_autoptr(GdkPixbuf) picture = picture_of(std::stoul(id));
        return picture != nullptr && shell::testing::shows_a_page(picture);
      },
      limit);
  return ProgramWindow(shown ? id : std::string());
}

void ProgramWindow::press(const std::string& keys, std::chrono::milliseconds between) const {
  // xdotool's own delay between keys is waited after each key of a chord is pressed and
  // again after it is released, so chords would go out twice as far apart as asked: each
  // chord is pressed and released at once, and xdotool sleeps `between` before the next.
  std::vector<std::string> arguments{"xdotool", "windowfocus", "--sync", m_id};
  const std::string pause = seconds_text(between);
  std::istringstream names(keys);
  bool first = true;
  for (std::string name; names >> name; first = false) {
    if (!first) arguments.insert(arguments.end(), {"sleep", pause});
    arguments.insert(arguments.end(), {"key", "--delay", "0", name});
  }
  desktop_tool(arguments);
}

void ProgramWindow::click(int x, int y) const { clicks(x, y, 1, 0ms); }

void ProgramWindow::double_click(int x, int y, std::chrono::milliseconds between) const { clicks(x, y, 2, between); }

// xdotool spaces clicks by their delay as asked, unlike chords of keys.
void ProgramWindow::clicks(int x, int y, int count, std::chrono::milliseconds between) const {
  desktop_tool({"xdotool", "windowfocus", "--sync", m_id, "mousemove", "--sync", std::to_string(x), std::to_string(y),
                "click", "--repeat", std::to_string(count), "--delay", std::to_string(between.count()), "1"});
}

void ProgramWindow::type(const std::string& text) const {
  desktop_tool({"xdotool", "windowfocus", "--sync", m_id, "type", "--delay", "40", text});
}

std::vector<unsigned char> ProgramWindow::pixels() const {
  g_autoptr(GdkPixbuf) picture = picture_of(std::stoul(m_id));
  if (picture == nullptr) return {};
  const guchar* bytes = gdk_pixbuf_read_pixels(picture);
  return {bytes, bytes + gdk_pixbuf_get_byte_length(picture)};
}

std::vector<unsigned char> ProgramWindow::still_pixels(std::chrono::milliseconds still_for,
                                                       std::chrono::milliseconds limit) const {
  std::vector<unsigned char> still;
  const bool settled = eventually(
      [&] {
        still = pixels();
        std::this_thread::sleep_for(still_for);
        return !still.empty() && pixels() == still;
      },
      limit);
  return settled ? still : std::vector<unsigned char>{};
}

bool ProgramWindow::save_picture(const std::string& name) const {
  g_autoptr(GdkPixbuf) picture = picture_of(std::stoul(m_id));
  const std::string path = std::string(KESTRUNE_ARTEFACT_DIR) + "/" + name + ".png";
  // Written whole under a name of this process, then moved into place: runs side by side
  // leave one whole picture, never two written into one file.
  const std::string written = path + "." + std::to_string(::getpid());
  return picture != nullptr && gdk_pixbuf_save(picture, written.c_str(), "png", nullptr, nullptr) &&
         std::rename(written.c_str(), path.c_str()) == 0;
}

}  // namespace kestrune::e2e
