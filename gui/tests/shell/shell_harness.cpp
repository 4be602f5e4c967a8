/*
 * Builds a GTK shell whose command callback goes to handle() and whose setup hook is looked up
 * only when the shell calls it, so a test registers handlers with on() and then calls run().
 * handle() stores page reports, closes the main window on "done", passes other names to registered
 * handlers and rejects the rest. run() arms a GLib timeout that marks the run as timed out and
 * closes the main window, removing it if the shell ends first. Two free helpers shell out to X
 * tools.
 */
#include "shell_harness.h"

#include <glib.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "shell/gtk_shell.h"
#include "test_display/clean_display.h"
#include "test_pages.h"

namespace kestrune::shell::testing {

ShellHarness::ShellHarness(AppContext context, std::chrono::milliseconds time_limit) : m_time_limit(time_limit) {
  test_display::clean_display();
  auto created = create_gtk_shell(
      std::move(context),
      [this](std::string command, std::string args_json, Reply reply) { handle(command, args_json, std::move(reply)); },
      [this](Shell& shell) {
        // m_setup is read when the hook fires, not at construction, so the setup given to run()
        // applies; when it is empty the hook does nothing.
        if (m_setup) m_setup(shell);
      });
  // A failed creation becomes an exception that carries the shell's error text.
  if (!created) throw std::runtime_error(created.error());
  m_shell = std::move(*created);
}

ShellHarness::~ShellHarness() = default;

AppContext ShellHarness::test_context(const std::string& start_page) {
  AppContext context = build_app_context(test_pages()).value();
  // at(0) throws when the context has no windows; only the first window's start page is changed.
  context.config.windows.at(0).start_page = start_page;
  return context;
}

int ShellHarness::run(SetupHook setup) {
  m_setup = std::move(setup);
  // Limit lives on run's stack; the source is removed before returning unless it already fired, so
  // the callback never sees a dead pointer.
  struct Limit {
    ShellHarness* harness;
    guint source = 0;
  } limit{this};
  limit.source = g_timeout_add(
      static_cast<guint>(m_time_limit.count()),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<Limit*>(data);
        // Zeroed on firing so that run() does not remove a source that is already gone.
        self->source = 0;
        self->harness->m_timed_out = true;
        // Closing the main window is what ends m_shell->run(); m_timed_out lets the test tell this
        // apart from a page that finished.
        if (auto window = self->harness->shell().window("main")) window->close();
        return G_SOURCE_REMOVE;
      },
      &limit);
  const int exit_code = m_shell->run();
  if (limit.source != 0) g_source_remove(limit.source);
  return exit_code;
}

nlohmann::json ShellHarness::report(const std::string& name) const {
  const auto found = m_reports.find(name);
  return found == m_reports.end() ? nlohmann::json() : found->second;
}

void ShellHarness::handle(const std::string& command, const std::string& args_json, Reply reply) {
  // parse throws on malformed JSON, and at() throws when "name" or "value" is missing.
  const auto args = nlohmann::json::parse(args_json);
  if (command == "report") {
    m_reports[args.at("name").get<std::string>()] = args.at("value");
    reply.resolve("null");
  } else if (command == "done") {
    reply.resolve("null");
    if (auto window = m_shell->window("main")) window->close();
  } else if (const auto found = m_commands.find(command); found != m_commands.end()) {
    found->second(args, std::move(reply));
  } else {
    reply.reject("Unknown command: " + command);
  }
}

std::string command_output(const std::string& command_line) {
  std::FILE* pipe = popen(command_line.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // A nonzero exit status discards the output, so a failed command and one that printed nothing
  // both give an empty string.
  return pclose(pipe) == 0 ? output : std::string();
}

std::string window_id_titled(const std::string& title, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    // The ^ and $ anchors make only an exact title match; the first listed id is taken, and the
    // loop polls every 20 ms.
    std::istringstream ids(command_output("xdotool search --name '^" + title + "$' 2>/dev/null"));
    if (std::string id; ids >> id) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return {};
}

}  // namespace kestrune::shell::testing
