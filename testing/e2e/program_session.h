#pragma once
// The program as every end-to-end run starts it: a fresh configuration folder, the real
// program started on it under the test's display and keyring, and its window. Each broker's
// session adds its fake peer and what the program needs to reach it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "child_process/child_process.h"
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

  // Programs started from now on keep their accessibility bridge on, so page_text.h reads
  // their page; the session's accessibility bus must be running first.
  void keep_accessibility_bridge() { m_accessibility_bridge = true; }

  // Presses "t" until the page changes the theme, which it does only once it listens to
  // keys and its start-up splash is gone.
  bool wait_until_page_listens();
  // Fills the order bar's fields after the symbol by Tab (side buttons, type, quantity,
  // price, time in force) and presses its send button with Return. Starts in the symbol field.
  void send_limit_order_from_the_bar(const std::string& quantity, const std::string& price) const;
  // Presses `keys` until `seen` holds within `each` of a press: for keys the page ignores
  // until it is ready for them.
  bool press_until(const std::string& keys, const std::function<bool()>& seen, std::chrono::milliseconds each = 3s);
  // Disconnects ("d"), then presses Ctrl+W until the program ends: its exit status, or
  // nothing when it ran on.
  std::optional<int> disconnect_and_close_window();

 protected:
  // Starts the program with `environment` over the session's own; false, with the reason
  // in failure(), when no window showed a page.
  bool start_program_with(const child_process::EnvironmentChanges& environment);
  // Ends a program still running: a session stops it before its fake peer goes.
  void stop_program() { m_program.reset(); }
  // Chooses a side ("b" or "s") and types `symbol`, in capitals, into the order bar until
  // the broker is asked about it (`looked_up`); the presses do nothing until the page is
  // connected.
  bool type_symbol_until(const std::string& side_key, const std::string& symbol,
                         const std::function<bool()>& looked_up);

 private:
  std::filesystem::path m_scratch;
  std::filesystem::path m_config_folder;
  std::optional<child_process::ChildProcess> m_program;
  std::optional<ProgramWindow> m_window;
  std::string m_start_error;
  bool m_accessibility_bridge = false;
};

}  // namespace kestrune::e2e
