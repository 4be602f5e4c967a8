#include "program_session.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "page_text.h"
#include "polling.h"
#include "test_display/clean_display.h"

namespace kestrune::e2e {
namespace {

std::filesystem::path fresh_folder() {
  std::string name = (std::filesystem::temp_directory_path() / "kestrune-e2e-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return name;
}

}  // namespace

ProgramSession::ProgramSession() : m_scratch(fresh_folder()), m_config_folder(m_scratch / "kestrune") {
  std::filesystem::create_directory(m_config_folder);
  test_display::clean_display();
  // Before the program: one that starts the bus itself leaves its page without answers.
  start_accessibility_bus();
}

ProgramSession::~ProgramSession() {
  m_program.reset();
  std::error_code ignored;
  std::filesystem::remove_all(m_scratch, ignored);
}

void ProgramSession::write_config(const std::string& text) const {
  std::ofstream(m_config_folder / "config.toml", std::ios::binary) << text;
}

std::string ProgramSession::config_text() const {
  std::ifstream in(m_config_folder / "config.toml", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ProgramSession::start_program_with(const child_process::EnvironmentChanges& environment) {
  // APPDATA would take precedence over XDG_CONFIG_HOME. The accessibility bridge stays on
  // (scripts/with-xvfb.sh switches it off for the window tests), so page_text.h reads the
  // page. The web view's caches are the program's own: runs side by side share no files.
  child_process::EnvironmentChanges changes{{"APPDATA", std::nullopt},
                                            {"KESTRUNE_DEBUG", std::nullopt},
                                            {"NO_AT_BRIDGE", std::nullopt},
                                            {"XDG_CACHE_HOME", (m_scratch / "cache").string()},
                                            {"XDG_CONFIG_HOME", m_scratch.string()}};
  for (const auto& [name, value] : environment) changes.insert_or_assign(name, value);
  m_start_error.clear();
  // Now and then the web view never joins its page to the accessibility tree, and nothing
  // of the page can be read: such a program is started again. A slow machine joins it late,
  // so each start waits twice as long as the one before.
  constexpr int starts = 3;
  constexpr std::chrono::milliseconds first_read_patience = 30s;
  for (int attempt = 0; attempt < starts; ++attempt) {
    m_program.reset();
    auto program = child_process::ChildProcess::start(KESTRUNE_PROGRAM, {KESTRUNE_PROGRAM}, changes, m_scratch);
    if (!program) {
      m_start_error = program.error();
      return false;
    }
    m_program.emplace(std::move(*program));
    const pid_t pid = m_program->pid();
    const bool shown = while_running(
        [&] {
          m_window.emplace(ProgramWindow::find(pid, 0ms));
          return m_window->found();
        },
        hang_limit);
    if (!shown) {
      if (m_start_error.empty()) m_start_error = "no window of the program showed a page";
      return false;
    }
    const auto patience = first_read_patience * (1 << attempt);
    if (while_running([&] { return shows(page_text(pid), "Connect"); }, patience)) return true;
    if (m_program->wait_for(0ms)) return false;  // while_running said why
    const std::string waited = "page never became readable in " +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(patience).count()) +
                               " s";
    if (attempt + 1 == starts) {
      m_start_error = "the " + waited + " at the last of " + std::to_string(starts) + " starts";
      record_stall();
      return false;
    }
    std::cerr << "[e2e] " << waited << "; starting the program again\n";
  }
  return false;
}

bool ProgramSession::while_running(const std::function<bool()>& seen, std::chrono::milliseconds limit) {
  bool ended = false;
  const bool held = eventually(
      [&] {
        if (const auto status = m_program->wait_for(0ms)) {
          m_start_error = "the program ended with status " + std::to_string(*status);
          ended = true;
          return true;
        }
        return seen();
      },
      limit);
  return held && !ended;
}

std::string ProgramSession::failure() const {
  std::string text = m_start_error;
  if (!m_program) return text;
  // The end only: the program logs every frame.
  constexpr std::size_t tail = 4'000;
  const std::string written = m_program->standard_error();
  return text + "\nthe program wrote, at the end:\n" + written.substr(written.size() - std::min(written.size(), tail));
}

bool ProgramSession::wait_until_page_listens() {
  return press_until(
      "t", [&] { return config_text().find("theme = ") != std::string::npos; }, 1500ms);
}

bool ProgramSession::focus_reaches(std::string_view element, std::chrono::milliseconds limit) {
  return eventually([&] { return focused_element(program().pid()) == element; }, limit);
}

bool ProgramSession::press_to_focus(const std::string& keys, std::string_view element) {
  window().press(keys);
  return focus_reaches(element);
}

bool ProgramSession::settings_dialog_closes() {
  return eventually([&] { return !has_line(page_text(program().pid()), "Configuration"); }, hang_limit);
}

bool ProgramSession::focus_account_list() {
  // Again when "b" went astray: a field the page has just hidden (a dialog that closed)
  // can keep the focus for a moment, and the key goes into it.
  return press_until(
             "b", [&] { return focused_element(program().pid()) == "ob-symbol"; }, 4s) &&
         press_to_focus("shift+Tab", "account-select");
}

bool ProgramSession::send_limit_order_from_the_bar(const std::string& quantity, const std::string& price) {
  if (!focus_reaches("ob-symbol") || !press_to_focus("Tab Tab Tab Tab", "ob-qty")) return false;
  window().press("ctrl+a");
  window().type(quantity);
  if (!press_to_focus("Tab", "ob-price")) return false;
  window().press("ctrl+a");
  window().type(price);
  if (!press_to_focus("Tab Tab", "ob-send")) return false;
  window().press("Return");
  return true;
}

std::optional<int> ProgramSession::disconnect_and_close_window() {
  window().press("d");
  std::optional<int> status;
  eventually(
      [&] {
        window().press("ctrl+w");
        status = program().wait_for(500ms);
        return status.has_value();
      },
      hang_limit);
  return status;
}

bool ProgramSession::press_until(const std::string& keys, const std::function<bool()>& seen,
                                 std::chrono::milliseconds each) {
  return retry_with_patience(
      [&](std::chrono::milliseconds patience) {
        window().press(keys);
        return eventually(seen, patience);
      },
      each);
}

bool ProgramSession::type_symbol_until(const std::string& side_key, const std::string& symbol,
                                       const std::function<bool()>& looked_up) {
  return retry_with_patience(
      [&](std::chrono::milliseconds patience) {
        window().press(side_key);
        if (!focus_reaches("ob-symbol", patience)) return false;
        window().press("ctrl+a");
        window().type(symbol);
        return eventually(looked_up, patience);
      },
      4s);
}

}  // namespace kestrune::e2e
