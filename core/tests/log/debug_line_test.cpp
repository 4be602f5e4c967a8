/*
 * Tests the "[date time.mmm] text\n" stamp that format_debug_line builds in local time under
 * chosen TZ values, and checks that write_debug_line adds a stamp while write_stderr_line does
 * not. The fixture saves TZ before each test and restores it afterwards, so zone changes stay
 * inside a test.
 */
#include "log/stderr_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace kestrune::log {
namespace {

class DebugLineFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    m_saved = tz ? std::optional<std::string>(tz) : std::nullopt;
  }
  void TearDown() override {
    if (m_saved) {
      setenv("TZ", m_saved->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // tzset makes the C library re-read TZ. Without it, later tests would keep formatting in the
    // last zone a test chose.
    tzset();
  }
  static void use_zone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> m_saved;
};

// `millis` counts milliseconds since the system clock's epoch.
std::chrono::system_clock::time_point at_millis(std::int64_t millis) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(millis));
}

TEST_F(DebugLineFormat, UtcWithMillisecondsTruncated) {
  use_zone("UTC");
  // 2025-03-05 14:03:07.042 UTC, plus 999 microseconds that must not round up.
  const auto when = at_millis(1741183387042) + std::chrono::microseconds(999);
  EXPECT_EQ(format_debug_line(when, "[sls] POST"), "[2025-03-05 14:03:07.042] [sls] POST\n");
  EXPECT_EQ(format_debug_line(at_millis(0), "a\nb"), "[1970-01-01 00:00:00.000] a\nb\n");
}

TEST_F(DebugLineFormat, LocalZoneWithDaylightSaving) {
  // This POSIX rule is UTC-5 in winter and UTC-4 in summer. The same wall time of 14:03:07 UTC
  // therefore shows as 09:03 in the first case and as 10:03 in the second.
  use_zone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(format_debug_line(at_millis(1741183387042), "x"), "[2025-03-05 09:03:07.042] x\n");  // EST
  EXPECT_EQ(format_debug_line(at_millis(1751724187500), "x"), "[2025-07-05 10:03:07.500] x\n");  // EDT
}

TEST(DebugLineWrite, WritesOneWholeStampedLine) {
  testing::internal::CaptureStderr();
  write_debug_line("[ws/diag] hello");
  write_stderr_line("[state] plain");
  const std::string written = testing::internal::GetCapturedStderr();
  // The first line may carry any stamp of the right shape; the second line must have no stamp at
  // all.
  EXPECT_TRUE(std::regex_match(written, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[ws/diag\] hello\n\[state\] plain\n)")))
      << written;
}

}  // namespace
}  // namespace kestrune::log
