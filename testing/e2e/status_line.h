#pragma once
// The order bar's status line as the window draws it. The web view leaves that line out of
// the accessibility tree (page_text.h), so it is read from the screen: it is the last thing
// on the send button's row, right of the button. A text that fits the line shows whole when
// the ink drawn there is as wide as the text's own ink in the line's font (a longer one goes
// on to more lines, which this does not read).
#include <sys/types.h>

#include <optional>
#include <string>

namespace kestrune::e2e {

// The width in pixels of the ink of `text` in the status line's font.
int status_text_width(const std::string& text);

// The width in pixels of the ink drawn in the status line of the window of process `pid`;
// none when the window or its send button does not show.
std::optional<int> drawn_status_width(pid_t pid);

// Whether the status line shows `text` whole: ink as wide as the text's, give or take the
// pixel that antialiasing adds or leaves at either end.
bool status_line_shows_whole(pid_t pid, const std::string& text);

}  // namespace kestrune::e2e
