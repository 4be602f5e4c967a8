// The command line: the debug switch, the help and usage errors, in-process and on the
// real program, which must not get as far as opening a window for either.
#include "startup/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "child_process/child_process.h"
#include "hang_limit.h"
#include "scoped_env.h"

namespace kestrune::startup {
namespace {

using namespace std::chrono_literals;

// Everything one call of read_command_line leaves behind: the parsed result and what it wrote to
// each stream, captured as text.
struct Parsed {
  CommandLine command_line;
  std::string out;
  std::string err;
};

// Runs read_command_line on the given argv, with both streams held in memory so a test can check
// what went to standard output and what went to standard error; args[0] is the program path, as in
// main.
Parsed parse(std::vector<const char*> args) {
  std::ostringstream out;
  std::ostringstream err;
  const CommandLine command_line = read_command_line(static_cast<int>(args.size()), args.data(), out, err);
  return {command_line, out.str(), err.str()};
}

// A set exit_status is the status the program is to end with at once; none means it carries on to
// run.
struct CommandLineCase {
  std::vector<const char*> arguments;  // after the program's path
  bool debug;
  std::optional<int> exit_status;
  std::string in_out;  // each text is expected somewhere in its stream; empty means the stream stays empty
  std::string in_err;
};

// A usage error leaves debug false even when -d is also given, as in {"-x", "-d"}, and help after
// -d reports debug false as well.
TEST(CommandLine, SwitchHelpAndUsageErrors) {
  const std::vector<CommandLineCase> cases = {
      {{}, false, std::nullopt, "", ""},
      {{"-d"}, true, std::nullopt, "", ""},
      {{"--debug"}, true, std::nullopt, "", ""},
      {{"--help"}, false, 0, "Enable debug logging to stderr", ""},
      {{"-h"}, false, 0, "Marvolent Kestrune GUI", ""},
      {{"-d", "--help"}, false, 0, "-d,--debug", ""},
      {{"--verbose"}, false, 2, "", "--verbose"},
      {{"--debug=1"}, false, 2, "", "Usage: kestrune-gui [OPTIONS]"},
      {{"extra"}, false, 2, "", "extra"},
      {{"-x", "-d"}, false, 2, "", "-x"},
  };
  for (const auto& test : cases) {
    // Every case is prefixed with a program path, so the first argument of a case is never taken
    // for the path.
    std::vector<const char*> args{"/opt/kestrune/kestrune-gui"};
    args.insert(args.end(), test.arguments.begin(), test.arguments.end());
    const Parsed parsed = parse(args);
    // Failure messages name the case by its first argument, or by "(none)" for the empty case.
    const std::string shown = test.arguments.empty() ? "(none)" : test.arguments.front();
    EXPECT_EQ(parsed.command_line.exit_status, test.exit_status) << shown;
    EXPECT_EQ(parsed.command_line.debug, test.debug) << shown;
    if (test.in_out.empty()) {
      EXPECT_EQ(parsed.out, "") << shown;
    } else {
      EXPECT_NE(parsed.out.find(test.in_out), std::string::npos) << shown << ": " << parsed.out;
    }
    if (test.in_err.empty()) {
      EXPECT_EQ(parsed.err, "") << shown;
    } else {
      EXPECT_NE(parsed.err.find(test.in_err), std::string::npos) << shown << ": " << parsed.err;
    }
  }
}

// The usage line names the last component of argv[0], so "/usr/local/bin/trader" gives "trader";
// an empty path falls back to kestrune-gui.
TEST(CommandLine, UsageLineNamesTheFileOfTheProgramPath) {
  EXPECT_NE(parse({"/usr/local/bin/trader", "--nope"}).err.find("Usage: trader [OPTIONS]"), std::string::npos);
  EXPECT_NE(parse({"", "--nope"}).err.find("Usage: kestrune-gui [OPTIONS]"), std::string::npos);
  // With argc zero there is no argv[0] at all, and parsing still asks for no exit.
  EXPECT_FALSE(parse({}).command_line.exit_status);
}

TEST(CommandLine, DebugSwitchSetsTheVariableToOne) {
  // The variable starts out absent for this scope.
  config::ScopedEnv unset("KESTRUNE_DEBUG", std::nullopt);
  ASSERT_TRUE(switch_debug_logging_on());
  ASSERT_NE(std::getenv("KESTRUNE_DEBUG"), nullptr);
  EXPECT_STREQ(std::getenv("KESTRUNE_DEBUG"), "1");

  // An empty value that is already set is still replaced with "1".
  config::ScopedEnv empty("KESTRUNE_DEBUG", "");
  ASSERT_TRUE(switch_debug_logging_on());
  EXPECT_STREQ(std::getenv("KESTRUNE_DEBUG"), "1");
}

// The real program with a configuration folder of its own and no display: neither the
// help nor a usage error may reach the configuration or the display.
class Program : public ::testing::Test {
 protected:
  // Runs the built program with argv[0] set to its own path, APPDATA pointed into the test's
  // folder and both display variables removed, so any attempt to open a window cannot succeed; the
  // run is bounded by hang_limit.
  child_process::ProgramRun run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), KESTRUNE_PROGRAM);
    return child_process::run_program(KESTRUNE_PROGRAM, arguments,
                                      {{"APPDATA", (m_folder.path() / "appdata").string()},
                                       {"DISPLAY", std::nullopt},
                                       {"WAYLAND_DISPLAY", std::nullopt}},
                                      m_folder.path(), hang_limit);
  }

  // Each test gets a fresh fixture and so a fresh folder, and no run sees another run's
  // configuration.
  config::TempFolder m_folder;
};

TEST_F(Program, HelpExitsZeroOnStandardOutput) {
  const auto run = this->run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Marvolent Kestrune GUI"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Enable debug logging to stderr"), std::string::npos) << run.output;
  EXPECT_EQ(run.error, "");
}

TEST_F(Program, UnknownOptionExitsTwoOnStandardError) {
  const struct {
    const char* argument;
    const char* named;  // what the error text names
  } cases[] = {{"--verbose", "--verbose"}, {"--debug=1", "debug"}, {"positional", "positional"}};
  for (const auto& wrong : cases) {
    const auto run = this->run({wrong.argument});
    EXPECT_EQ(run.status, 2) << wrong.argument;
    EXPECT_EQ(run.output, "") << wrong.argument;
    EXPECT_NE(run.error.find(wrong.named), std::string::npos) << run.error;
    EXPECT_NE(run.error.find("Usage: kestrune-gui [OPTIONS]"), std::string::npos) << run.error;
  }
}

// With no display the run gets past parsing and ends with 101. Standard error is exactly the one
// failure line, so --debug adds nothing to standard error before it.
TEST_F(Program, NoDisplayIsReportedAndFatal) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--debug"}}) {
    const auto run = this->run(arguments);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.error, "Running the desktop application failed: Cannot open the display\n");
  }
}

}  // namespace
}  // namespace kestrune::startup
