#include "program_session.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "polling.h"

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
  // APPDATA would take precedence over XDG_CONFIG_HOME. Without NO_AT_BRIDGE an
  // accessibility bus started in the private session leaves the page without answers,
  // unless it was running before (keep_accessibility_bridge).
  child_process::EnvironmentChanges changes{
      {"APPDATA", std::nullopt},
      {"KESTRUNE_DEBUG", std::nullopt},
      {"NO_AT_BRIDGE", m_accessibility_bridge ? std::nullopt : std::optional<std::string>("1")},
      {"XDG_CONFIG_HOME", m_scratch.string()}};
  for (const auto& [name, value] : environment) changes.insert_or_assign(name, value);
  auto program = child_process::ChildProcess::start(KESTRUNE_PROGRAM, {KESTRUNE_PROGRAM}, changes, m_scratch);
  if (!program) {
    m_start_error = program.error();
    return false;
  }
  m_program.emplace(std::move(*program));
  m_window.emplace(ProgramWindow::find(m_program->pid(), 30s));
  return m_window->found();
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

void ProgramSession::send_limit_order_from_the_bar(const std::string& quantity, const std::string& price) const {
  window().press("Tab Tab Tab Tab");
  window().press("ctrl+a");
  window().type(quantity);
  window().press("Tab");
  window().press("ctrl+a");
  window().type(price);
  window().press("Tab Tab Return");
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
      30s);
  return status;
}

bool ProgramSession::press_until(const std::string& keys, const std::function<bool()>& seen,
                                 std::chrono::milliseconds each) {
  return eventually(
      [&] {
        window().press(keys);
        return eventually(seen, each);
      },
      60s);
}

bool ProgramSession::type_symbol_until(const std::string& side_key, const std::string& symbol,
                                       const std::function<bool()>& looked_up) {
  // Typed in capitals: Shift turns the application keys off, so letters that land outside
  // the field before the page is connected open nothing (an "l" would open the locate pane
  // and keep every later press in its field).
  return eventually(
      [&] {
        window().press(side_key);
        window().press("ctrl+a");
        window().type(symbol);
        return eventually(looked_up, 4s);
      },
      60s);
}

}  // namespace kestrune::e2e
