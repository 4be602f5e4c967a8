#pragma once
// Runs a real shell window on the test's X server with a scripted command handler. The
// page reports what it observed through invoke("report", {name, value}) and ends the run
// with invoke("done"); a time limit closes the window if the page never gets there.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/app_context.h"
#include "shell/shell.h"

namespace kestrune::shell::testing {

// How long a window test waits for what it needs before it takes the page or the program
// for hung: as long as a loaded two-core machine may take, well within CI's limit. A guard
// against a hang only; nothing the shell must do in time.
inline constexpr std::chrono::milliseconds hang_limit = std::chrono::minutes(3);

class ShellHarness {
 public:
  using Command = std::function<void(const nlohmann::json& args, Reply reply)>;

  // The context's first window shows `start_page`; the harness handles "report" and "done"
  // and refuses other unknown commands.
  ShellHarness(AppContext context, std::chrono::milliseconds time_limit = hang_limit);
  ShellHarness(const ShellHarness&) = delete;
  ShellHarness& operator=(const ShellHarness&) = delete;
  ~ShellHarness();

  // A context over the test pages, its window showing `start_page`.
  static AppContext test_context(const std::string& start_page);

  void on(const std::string& command, Command handler) { m_commands[command] = std::move(handler); }

  // Runs the shell, with `setup` as its setup hook, until its last window closes; returns
  // run()'s exit code.
  int run(SetupHook setup = {});

  Shell& shell() { return *m_shell; }
  bool timed_out() const { return m_timed_out; }
  // What the page reported under `name`; null when it reported nothing.
  nlohmann::json report(const std::string& name) const;

 private:
  void handle(const std::string& command, const std::string& args_json, Reply reply);

  std::unique_ptr<Shell> m_shell;
  std::chrono::milliseconds m_time_limit;
  SetupHook m_setup;
  std::map<std::string, Command> m_commands;
  std::map<std::string, nlohmann::json> m_reports;
  bool m_timed_out = false;
};

// Runs a program and returns what it wrote on standard output; empty when it failed.
std::string command_output(const std::string& command_line);

// The id of the X window with exactly this title, polled until it appears or `limit`
// passes; empty when none appeared.
std::string window_id_titled(const std::string& title, std::chrono::milliseconds limit = hang_limit);

}  // namespace kestrune::shell::testing
