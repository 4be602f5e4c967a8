// Whole runs of the start-up sequence in a child process, on the test's X server: the
// page reaches the command dispatcher through the shell, and closing the window from the
// page ends the process with status 0. The child's configuration folder is the test's.
#include "startup/desktop_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "closing_page.h"
#include "config/config_file.h"
#include "hang_limit.h"
#include "memory_credential_backend.h"
#include "scoped_env.h"
#include "test_display/clean_display.h"

namespace kestrune::startup {
namespace {

using namespace std::chrono_literals;

// A page that never closes its window would keep the child waiting for ever.
constexpr int watchdog_status = 3;

[[noreturn]] void run_with_watchdog(config::CredentialBackend& credentials) {
  std::thread([] {
    std::this_thread::sleep_for(hang_limit);
    ::_exit(watchdog_status);
  }).detach();
  run(closing_page(), credentials);
}

class DesktopRun : public ::testing::Test {
 protected:
  // The child is forked from this process, which has not started GTK or any thread, so
  // it sees the test's folder and environment as they are.
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    test_display::clean_display();
  }

  config::TempFolder m_folder;
  config::ScopedEnv m_appdata{"APPDATA", m_folder.path().string()};
};

TEST_F(DesktopRun, ThePageClosesTheWindowAndTheProcessEndsWithZero) {
  config::MemoryCredentialBackend store;
  EXPECT_EXIT(run_with_watchdog(store), ::testing::ExitedWithCode(0), "");
}

TEST_F(DesktopRun, StartsWithTheLoginMovedOutOfTheFile) {
  const auto path = m_folder.path() / "kestrune" / "config.toml";
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "[broker]\nbase_url = \"https://dx.example.com\"\nusername = \"trader\"\npassword = \"pw\"\n";
  config::MemoryCredentialBackend store;

  // The store is the child's; that the file was written again shows the store took the
  // login, since the file is rewritten only then.
  EXPECT_EXIT(run_with_watchdog(store), ::testing::ExitedWithCode(0), "");
  const auto after = config::load_config_file(path);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->broker.username, std::nullopt);
  EXPECT_EQ(after->broker.base_url, "https://dx.example.com");
}

}  // namespace
}  // namespace kestrune::startup
