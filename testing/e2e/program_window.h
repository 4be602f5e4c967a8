#pragma once
// The program's window as a user meets it: real key presses through the X server (xdotool
// focuses the window first, as a click on it would) and pictures of what it shows.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kestrune::e2e {

class ProgramWindow {
 public:
  // The visible window of the process once it shows a page; empty id when none did in time.
  static ProgramWindow find(pid_t pid, std::chrono::milliseconds limit);

  bool found() const { return !m_id.empty(); }
  // The window's X id.
  unsigned long xid() const { return std::stoul(m_id); }
  // Keys or chords as xdotool names them, one after the other, `between` apart: "c",
  // "ctrl+w", "Tab Tab Return".
  void press(const std::string& keys, std::chrono::milliseconds between = std::chrono::milliseconds(40)) const;
  // A click of the first mouse button at (x, y) on the screen.
  void click(int x, int y) const;
  // Two clicks of the first mouse button at (x, y) on the screen, `between` apart.
  void double_click(int x, int y, std::chrono::milliseconds between) const;
  void type(const std::string& text) const;
  // Waits until the picture holds still for `still_for`: for a key moment whose picture
  // should show the page settled.
  bool holds_still(std::chrono::milliseconds still_for, std::chrono::milliseconds limit) const {
    return !still_pixels(still_for, limit).empty();
  }
  // The window's pixels as a PNG file in the artefact folder; false when none was written.
  bool save_picture(const std::string& name) const;

 private:
  explicit ProgramWindow(std::string id) : m_id(std::move(id)) {}
  void clicks(int x, int y, int count, std::chrono::milliseconds between) const;
  std::vector<unsigned char> pixels() const;
  // The picture once it has stayed the same for `still_for`; empty when it never did.
  std::vector<unsigned char> still_pixels(std::chrono::milliseconds still_for, std::chrono::milliseconds limit) const;

  std::string m_id;
};

}  // namespace kestrune::e2e
