#pragma once
// The program as every end-to-end run starts it: a fresh configuration folder, the real
// program started on it under the test's display and keyring, and its window, whose page a
// screen reader reads (page_text.h). Each broker's session adds its fake peer and what the
// program needs to reach it.
//
// Keys that rely on where the keyboard focus is go out once the page shows the focus there:
// the page moves it on its own time too (a dialog opens or closes once the program
// answered), and a key sent before goes elsewhere.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "child_process/child_process.h"
#include "polling.h"
#include "program_window.h"

namespace kestrune::e2e {

using namespace std::chrono_literals;

class ProgramSession {
 public:
  ProgramSession();
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  const std::filesystem::path& config_folder() const { return m_config_folder; }
  void write_config(const std::string& text) const;
  std::string config_text() const;

  const ProgramWindow& window() const { return *m_window; }
  child_process::ChildProcess& program() { return *m_program; }
  // Why the program did not start, and the end of what it wrote.
  std::string failure() const;

  // Presses "t" until the page changes the theme, which it does only once it listens to
  // keys and its start-up splash is gone.
  bool wait_until_page_listens();
  // Waits until the keyboard focus is on the page element `element` (focused_element's
  // reading: an id, or a row button's label).
  bool focus_reaches(std::string_view element, std::chrono::milliseconds limit = hang_limit);
  // Presses `keys`, then waits until the focus is on `element`.
  bool press_to_focus(const std::string& keys, std::string_view element);
  // Waits until the settings dialog has gone from the page, and keys reach the page again.
  bool settings_dialog_closes();
  // Moves the focus to the account list, which comes just before the order bar's symbol
  // field: "b" to that field, once the page is connected, then shift+Tab.
  bool focus_account_list();
  // Fills the order bar's fields after the symbol by Tab (side buttons, type, quantity,
  // price, time in force) and presses its send button with Return. Starts in the symbol
  // field; false when a field never took the focus.
  bool send_limit_order_from_the_bar(const std::string& quantity, const std::string& price);
  // Presses `keys` until `seen` holds within `each` of the first press, twice as long after
  // each press after it (retry_with_patience): for keys the page ignores until it is ready.
  bool press_until(const std::string& keys, const std::function<bool()>& seen, std::chrono::milliseconds each = 3s);
  // Disconnects ("d"), then presses Ctrl+W until the program ends: its exit status, or
  // nothing when it ran on.
  std::optional<int> disconnect_and_close_window();
  // Chooses a side ("b" or "s") and types `symbol` into the order bar until `looked_up`
  // holds (the broker was asked about it); the side key moves the focus to the symbol field
  // only once the page is connected.
  bool type_symbol_until(const std::string& side_key, const std::string& symbol,
                         const std::function<bool()>& looked_up);

 protected:
  // Starts the program with `environment` over the session's own; false, with the reason
  // in failure(), when no window showed a readable page, at once when the program ended.
  bool start_program_with(const child_process::EnvironmentChanges& environment);
  // Ends a program still running: a session stops it before its fake peer goes.
  void stop_program() { m_program.reset(); }

 private:
  // Waits until `seen` holds; false at `limit`, or at once when the program has ended
  // (its status then in m_start_error).
  bool while_running(const std::function<bool()>& seen, std::chrono::milliseconds limit);

  std::filesystem::path m_scratch;
  std::filesystem::path m_config_folder;
  std::optional<child_process::ChildProcess> m_program;
  std::optional<ProgramWindow> m_window;
  std::string m_start_error;
};

}  // namespace kestrune::e2e
