#pragma once
// The text of the page, read as a screen reader reads it: through the desktop's
// accessibility interface (AT-SPI), which the web view fills from the page. The page
// switches text selection off, so the text cannot be copied out of the window instead.
// What the web view leaves out of that tree cannot be read here: a text directly inside a
// row laid out as a flexible box (the status lines of the toolbar and the order bar).
#include <sys/types.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::e2e {

// Starts the session's accessibility bus, once; a program started afterwards with its
// accessibility bridge on shows its page in the tree. Without the bus up front, a program
// that starts it itself leaves its page without answers.
void start_accessibility_bus();

// The text of the windows of process `pid`: one element a line (a button by its label, a
// list by its selected entry, a field by its value), the cells of a table row on one line
// separated by tabs. Empty when the process shows nothing in the tree.
std::string page_text(pid_t pid);

// Readings of such a text: whether it holds `line` as a whole line, whether it holds `text`
// anywhere, and the first line that holds every one of `parts` (empty when none does).
bool has_line(const std::string& page, std::string_view line);
bool shows(const std::string& page, std::string_view text);
std::string line_with(const std::string& page, std::initializer_list<std::string_view> parts);

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

struct ScreenBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The middle of the button labelled `label` in the table row whose first cell reads
// `first_cell`, on the screen: where a user clicks it. None when no such button shows.
std::optional<ScreenPoint> row_button(pid_t pid, const std::string& first_cell, const std::string& label);

// Where the first button labelled `label` shows on the screen; none when none shows.
std::optional<ScreenBox> button_box(pid_t pid, const std::string& label);

// Where the first window of process `pid` shows on the screen; none when none shows.
std::optional<ScreenBox> window_box(pid_t pid);

// The page element that has the keyboard focus in the windows of process `pid`, where the
// next key goes: its id, or the label of a button without one (a table row's "Cancel").
// Empty when no element has the focus (a dialog that had it closed).
std::string focused_element(pid_t pid);

}  // namespace kestrune::e2e
