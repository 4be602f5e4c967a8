/*
 * Reads a running program's windows through the AT-SPI accessibility bus. It walks the desktop's
 * applications that belong to a process id, depth-first, and turns their accessibles into page
 * text, one line per element: table rows become tab-separated cells and combo boxes become their
 * selected entry. The same walk finds a push button by label, either anywhere or in the table row
 * whose first cell matches, and also finds the focused element's id or text and the screen boxes
 * of windows and buttons. Every read that goes through for_each_application starts the bus first,
 * and each accessible taken from the library is released when its Owned holder goes.
 */
#include "page_text.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace kestrune::e2e {
namespace {

// References of the accessibility library, released when the holder goes.
struct Unref {
  // Drops the one reference that the library handed over with each object it returned.
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

// Deeper than any page's tree: a guard against a cycle.
constexpr int depth_limit = 64;

// The accessible's own text without the marks (U+FFFC) that stand for its children, else
// its name (a button's label).
std::string own_text(AtspiAccessible* node) {
  std::string text;
  // A node without the text interface gives a null pointer and falls through to its name.
  if (const Owned<AtspiText> text_part{atspi_accessible_get_text_iface(node)}) {
    // The range 0 to -1 reads the whole text, and g_autofree frees the returned copy when the
    // block ends.
    g_autofree gchar* content = atspi_text_get_text(text_part.get(), 0, -1, nullptr);
    if (content != nullptr) text = content;
  }
  // The UTF-8 bytes of U+FFFC; each search restarts from the front, so every mark is erased,
  // wherever it sits.
  constexpr std::string_view object_mark = "\xEF\xBF\xBC";
  for (auto at = text.find(object_mark); at != std::string::npos; at = text.find(object_mark)) {
    text.erase(at, object_mark.size());
  }
  // A text left empty once its marks are gone, as with an element that holds only children, also
  // falls back to the name.
  if (text.empty()) {
    g_autofree gchar* name = atspi_accessible_get_name(node, nullptr);
    if (name != nullptr) text = name;
  }
  return text;
}

// Elements the page hides (display: none) are not in the tree at all.
template <class Visit>
void for_each_child(AtspiAccessible* node, Visit visit) {
  // A count of zero or less visits nothing.
  const int children = atspi_accessible_get_child_count(node, nullptr);
  for (int index = 0; index < children; ++index) {
    const Owned<AtspiAccessible> child{atspi_accessible_get_child_at_index(node, index, nullptr)};
    // A child that could not be fetched is skipped, and the reference is released once visit
    // returns, so visit must not keep the pointer.
    if (child) visit(child.get());
  }
}

// A cell's text: its own, else that of what it holds (a button), space-separated.
std::string cell_text(AtspiAccessible* cell, int depth) {
  std::string text = own_text(cell);
  // A cell with its own text is not descended into, so its children never repeat that text.
  if (!text.empty() || depth > depth_limit) return text;
  for_each_child(cell, [&](AtspiAccessible* child) {
    const std::string inner = cell_text(child, depth + 1);
    if (inner.empty()) return;
    if (!text.empty()) text += ' ';
    text += inner;
  });
  return text;
}

// A closed list reads as its selected entry; the others are not shown.
std::string selected_entry(AtspiAccessible* list) {
  std::string text;
  for_each_child(list, [&](AtspiAccessible* menu) {
    const Owned<AtspiSelection> selection{atspi_accessible_get_selection_iface(menu)};
    // Menus are tried in order until one yields a non-empty selected entry; later ones are
    // ignored.
    if (!selection || !text.empty()) return;
    // Index 0 is the first selected child; a menu with nothing selected gives null, and the next
    // menu is tried.
    const Owned<AtspiAccessible> entry{atspi_selection_get_selected_child(selection.get(), 0, nullptr)};
    if (entry) text = own_text(entry.get());
  });
  return text;
}

void collect(AtspiAccessible* node, std::string& lines, int depth) {
  if (depth > depth_limit) return;
  const AtspiRole role = atspi_accessible_get_role(node, nullptr);
  // A combo box gives one line, and its children, the unselected entries, are not walked.
  if (role == ATSPI_ROLE_COMBO_BOX) {
    lines += selected_entry(node) + '\n';
    return;
  }
  // A row gives one line of tab-joined cells: "AAPL", "" and "Cancel" give "AAPL\t\tCancel". No
  // tab goes in while the row is still empty, so leading empty cells add nothing.
  if (role == ATSPI_ROLE_TABLE_ROW) {
    std::string row;
    for_each_child(node, [&](AtspiAccessible* cell) {
      if (!row.empty()) row += '\t';
      row += cell_text(cell, depth + 1);
    });
    lines += row + '\n';
    return;
  }
  // Any other node adds its own text, if it has any, and then each child's lines in tree order.
  if (const std::string text = own_text(node); !text.empty()) lines += text + '\n';
  for_each_child(node, [&](AtspiAccessible* child) { collect(child, lines, depth + 1); });
}

}  // namespace

void start_accessibility_bus() {
  // The function-local static runs this setup once per process, on the first call.
  static const bool started = [] {
    atspi_init();
    // A window that does not answer fails the read in seconds rather than D-Bus's 25.
    atspi_set_timeout(5'000, 5'000);
    // Asking for the desktop starts the bus and its registry, if they are not running yet.
    const Owned<AtspiAccessible> desktop{atspi_get_desktop(0)};
    return desktop != nullptr;
  }();
  (void)started;
}

// Calls `visit` with each accessible application of process `pid`.
template <class Visit>
void for_each_application(pid_t pid, Visit visit) {
  start_accessibility_bus();
  const Owned<AtspiAccessible> desktop{atspi_get_desktop(0)};
  const int applications = atspi_accessible_get_child_count(desktop.get(), nullptr);
  for (int index = 0; index < applications; ++index) {
    const Owned<AtspiAccessible> application{atspi_accessible_get_child_at_index(desktop.get(), index, nullptr)};
    // Every application with the pid is visited, in desktop order.
    if (application && static_cast<pid_t>(atspi_accessible_get_process_id(application.get(), nullptr)) == pid) {
      visit(application.get());
    }
  }
}

namespace {

std::vector<std::string> lines_of(const std::string& page) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  // getline drops each newline, so the page's final newline adds no empty last line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

bool has_line(const std::string& page, std::string_view line) {
  const auto lines = lines_of(page);
  // Matches whole lines only, unlike shows, which finds text anywhere, even across lines.
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool shows(const std::string& page, std::string_view text) { return page.find(text) != std::string::npos; }

// Returns the first line that contains every part, in any order, or an empty string; an empty list
// matches the first line.
std::string line_with(const std::string& page, std::initializer_list<std::string_view> parts) {
  for (const auto& line : lines_of(page)) {
    if (std::all_of(parts.begin(), parts.end(), [&](std::string_view part) { return shows(line, part); })) return line;
  }
  return {};
}

std::string page_text(pid_t pid) {
  std::string lines;
  for_each_application(pid, [&](AtspiAccessible* application) { collect(application, lines, 0); });
  return lines;
}

namespace {

std::optional<ScreenBox> box_of(AtspiAccessible* node) {
  const Owned<AtspiComponent> component{atspi_accessible_get_component_iface(node)};
  if (!component) return std::nullopt;
  std::unique_ptr<AtspiRect, decltype(&g_free)> box{
      atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr), &g_free};
  // A failed call, or extents of zero or negative width or height, gives no box.
  if (!box || box->width <= 0 || box->height <= 0) return std::nullopt;
  return ScreenBox{box->x, box->y, box->width, box->height};
}

std::optional<ScreenBox> find_button(AtspiAccessible* node, const std::string& label, int depth) {
  if (depth > depth_limit) return std::nullopt;
  // The label must equal own_text exactly, which is the button's text or else its name.
  if (atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_PUSH_BUTTON && own_text(node) == label) {
    return box_of(node);
  }
  std::optional<ScreenBox> found;
  for_each_child(node, [&](AtspiAccessible* child) {
    if (!found) found = find_button(child, label, depth + 1);
  });
  return found;
}

std::optional<ScreenBox> find_row_button(AtspiAccessible* node, const std::string& first_cell,
                                         const std::string& label, int depth) {
  if (depth > depth_limit) return std::nullopt;
  if (atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_TABLE_ROW) {
    const Owned<AtspiAccessible> first{atspi_accessible_get_child_at_index(node, 0, nullptr)};
    // A row with a different first cell gives nothing and is not searched further, while its
    // siblings still are.
    if (!first || cell_text(first.get(), depth + 1) != first_cell) return std::nullopt;
    return find_button(node, label, depth + 1);
  }
  std::optional<ScreenBox> found;
  for_each_child(node, [&](AtspiAccessible* child) {
    if (!found) found = find_row_button(child, first_cell, label, depth + 1);
  });
  return found;
}

// The page element's id, which the web view hands on as the accessible's "id" attribute.
std::string element_id(AtspiAccessible* node) {
  GHashTable* attributes = atspi_accessible_get_attributes(node, nullptr);
  if (attributes == nullptr) return {};
  const auto* id = static_cast<const char*>(g_hash_table_lookup(attributes, "id"));
  // The strings belong to the table, so the id is copied before the unref.
  std::string text = id == nullptr ? "" : id;
  g_hash_table_unref(attributes);
  return text;
}

// The deepest accessible holding the focus below `node`: the window and the page hold it
// too, as the focused element's ancestors.
std::optional<std::string> find_focused(AtspiAccessible* node, int depth) {
  if (depth > depth_limit) return std::nullopt;
  std::optional<std::string> found;
  for_each_child(node, [&](AtspiAccessible* child) {
    if (!found) found = find_focused(child, depth + 1);
  });
  // Children are searched before the node itself, so the deepest focused accessible wins over its
  // focused ancestors.
  if (found) return found;
  const Owned<AtspiStateSet> states{atspi_accessible_get_state_set(node)};
  if (!states || !atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) return std::nullopt;
  std::string id = element_id(node);
  // An element without an id is named by its own text instead.
  return id.empty() ? own_text(node) : id;
}

}  // namespace

std::string focused_element(pid_t pid) {
  std::optional<std::string> found;
  for_each_application(pid, [&](AtspiAccessible* application) {
    if (!found) found = find_focused(application, 0);
  });
  // Empty when no accessible of the process holds the focus.
  return found.value_or("");
}

std::optional<ScreenPoint> row_button(pid_t pid, const std::string& first_cell, const std::string& label) {
  std::optional<ScreenBox> found;
  for_each_application(pid, [&](AtspiAccessible* application) {
    if (!found) found = find_row_button(application, first_cell, label, 0);
  });
  if (!found) return std::nullopt;
  // The button's centre, using integer halves: a box at x 100 with width 51 gives x 125.
  return ScreenPoint{found->x + found->width / 2, found->y + found->height / 2};
}

std::optional<ScreenBox> window_box(pid_t pid) {
  std::optional<ScreenBox> found;
  for_each_application(pid, [&](AtspiAccessible* application) {
    // The application's first child is taken as its window, and the first application that gives a
    // box wins.
    const Owned<AtspiAccessible> window{atspi_accessible_get_child_at_index(application, 0, nullptr)};
    if (!found && window) found = box_of(window.get());
  });
  return found;
}

std::optional<ScreenBox> button_box(pid_t pid, const std::string& label) {
  std::optional<ScreenBox> found;
  for_each_application(pid, [&](AtspiAccessible* application) {
    if (!found) found = find_button(application, label, 0);
  });
  return found;
}

}  // namespace kestrune::e2e
