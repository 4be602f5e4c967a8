/*
 * Turns Unix seconds into UTC calendar text. It splits the count into whole days and seconds of
 * the day with floor division, converts the days to a proleptic Gregorian date with 400-year era
 * arithmetic, and prints the fields with snprintf. format_utc_millis splits milliseconds the same
 * way and passes them on, turning an empty result into "". The bounds on the day count are
 * computed at compile time from the year limit.
 */
#include "dxtrade/push/utc_text.h"

#include <cstdio>

namespace kestrune::dxtrade::push {

namespace {

constexpr std::int64_t seconds_per_day = 86'400;
constexpr std::int64_t max_year = 262'143;

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Rounds towards minus infinity, unlike built-in division: floor_div(-1, 86400) is -1 where -1 /
// 86400 is 0, so instants before 1970 land on the previous day.
constexpr std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

// For a positive divisor the result is in [0, divisor): floor_mod(-1, 86400) is 86399, the last
// second of that day.
constexpr std::int64_t floor_mod(std::int64_t value, std::int64_t divisor) {
  const std::int64_t rest = value % divisor;
  return rest < 0 ? rest + divisor : rest;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back
// (H. Hinnant's algorithms, eras of 400 years).
constexpr std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years start in March here, so February and its leap day come last; January and February count
  // toward the previous year.
  year -= month <= 2;
  const std::int64_t era = floor_div(year, 400);
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // With March as 0, (153*m+2)/5 gives the days before month m. For May, m is 2: 308/5 is 61,
  // which is 31 + 30.
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 146097 is the number of days in 400 years. For 1970-01-01 the sum before subtracting is 584388
  // + 135080 = 719468, so that date gives 0.
  return era * 146'097 + static_cast<std::int64_t>(day_of_era) - 719'468;
}

constexpr CivilDate civil_from_days(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = floor_div(days, 146'097);
  const auto day_of_era = static_cast<unsigned>(days - era * 146'097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  // Adds back the year taken away at the start for January and February.
  const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2);
  return {year, month, day};
}

// An instant whose day falls outside [first_day, last_day] is refused before civil_from_days runs.
constexpr std::int64_t first_day = days_from_civil(-max_year, 1, 1);
constexpr std::int64_t last_day = days_from_civil(max_year, 12, 31);

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(civil_from_days(-1).year == 1969 && civil_from_days(-1).day == 31);

}  // namespace

std::optional<std::string> format_utc_secs(std::int64_t seconds, std::uint32_t nanoseconds) {
  if (nanoseconds >= 2'000'000'000U) return std::nullopt;
  const std::int64_t days = floor_div(seconds, seconds_per_day);
  if (days < first_day || days > last_day) return std::nullopt;
  // The value is below 86400, so it fits an int.
  const auto second_of_day = static_cast<int>(floor_mod(seconds, seconds_per_day));
  const CivilDate date = civil_from_days(days);

  // Year -5 prints as -0005, 10000 as +10000 and 1970 as 1970 with no sign.
  const char* sign = date.year < 0 ? "-" : (date.year > 9999 ? "+" : "");
  const long long year = date.year < 0 ? -date.year : date.year;
  // The longest text is a sign, a six-digit year and 16 fixed characters, 23 in all, well within
  // 40 bytes.
  char text[40];
  const int length = std::snprintf(text, sizeof text, "%s%04lld-%02u-%02uT%02d:%02d:%02dZ", sign, year, date.month,
                                   date.day, second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
  return std::string(text, static_cast<std::size_t>(length));
}

std::string format_utc_millis(std::int64_t milliseconds) {
  // Example: -1 ms gives -1 seconds and 999,000,000 ns, so the text is 23:59:59 of the day before
  // 1970.
  const auto nanoseconds = static_cast<std::uint32_t>(floor_mod(milliseconds, 1000) * 1'000'000);
  return format_utc_secs(floor_div(milliseconds, 1000), nanoseconds).value_or("");
}

}  // namespace kestrune::dxtrade::push
