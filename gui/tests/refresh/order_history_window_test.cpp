#include "refresh/order_history_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kestrune::refresh {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

system_clock::time_point utc(int year, unsigned month, unsigned day, int hour, int minute = 0, int second = 0) {
  return date::sys_days{date::year{year} / date::month{month} / date::day{day}} + std::chrono::hours{hour} +
         std::chrono::minutes{minute} + std::chrono::seconds{second};
}

std::int64_t ms(system_clock::time_point instant) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
}

struct WindowCase {
  const char* what;
  const char* zone;
  system_clock::time_point now;
  // Today's midnight as an instant; unset when the zone's clock skipped it.
  std::optional<system_clock::time_point> midnight;
};

TEST(OrderHistoryWindow, StartsAtTodaysMidnightInTheZone) {
  const WindowCase cases[] = {
      {"summer day", "America/New_York", utc(2025, 7, 15, 18), utc(2025, 7, 15, 4)},
      {"evening before in New York", "America/New_York", utc(2025, 1, 15, 3), utc(2025, 1, 14, 5)},
      {"a second before midnight", "America/New_York", utc(2025, 1, 15, 4, 59, 59), utc(2025, 1, 14, 5)},
      {"midnight itself", "America/New_York", utc(2025, 1, 15, 5), utc(2025, 1, 15, 5)},
      {"a second after midnight", "America/New_York", utc(2025, 1, 15, 5, 0, 1), utc(2025, 1, 15, 5)},
      {"clocks go forward at two", "America/New_York", utc(2026, 3, 8, 12), utc(2026, 3, 8, 5)},
      {"evening before clocks go forward", "America/New_York", utc(2026, 3, 8, 4, 59, 59), utc(2026, 3, 7, 5)},
      {"clocks go back at two", "America/New_York", utc(2026, 11, 1, 12), utc(2026, 11, 1, 4)},
      {"midnight passed twice: the earlier", "America/Havana", utc(2025, 11, 2, 18), utc(2025, 11, 2, 4)},
      {"midnight skipped", "America/Santiago", utc(2025, 9, 7, 15), std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.what) + " in " + row.zone);
    const auto window = order_history_window(row.now, *date::locate_zone(row.zone));
    EXPECT_EQ(window.to_ms, ms(row.now));
    EXPECT_EQ(window.from_ms, row.midnight ? ms(*row.midnight) : ms(row.now) - 64'800'000);
  }
}

TEST(OrderHistoryWindow, EndsAtNowCutToWholeMilliseconds) {
  const auto now = utc(2025, 7, 15, 18) + 1'999'999ns;
  const auto window = order_history_window(now, *date::locate_zone("America/New_York"));
  EXPECT_EQ(window.to_ms, ms(utc(2025, 7, 15, 18)) + 1);
}

}  // namespace
}  // namespace kestrune::refresh
