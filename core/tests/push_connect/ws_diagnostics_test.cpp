// The reader's counters and summary line on their own: pause buckets at their edges, the
// summary of a thread that received nothing, and the order and cut of the top types.
#include "dxtrade/push_connection/ws_diagnostics.h"

#include <gtest/gtest.h>

namespace kestrune::dxtrade::push_connection {
namespace {

// Converts fractional seconds to the clock's own duration through a double-based duration. The
// result is a point that many seconds after the clock's epoch, so at(40.9) lies 30.9 s after
// at(10).
MonotonicTime at(double seconds) {
  return MonotonicTime(std::chrono::duration_cast<MonotonicTime::duration>(std::chrono::duration<double>(seconds)));
}

TEST(WsDiagnostics, TheSummaryOfAThreadThatReceivedNothing) {
  WsDiagnostics diagnostics;
  diagnostics.session_start = at(10);
  // The summary is taken 30.9 s after session_start and shows session_age=30s, so the age is cut
  // to whole seconds. With nothing received or sent, every last_*_age shows -1s and every counter
  // and gap bucket shows zero.
  EXPECT_EQ(format_diag_summary(diagnostics, "PERIODIC", at(40.9)),
            "[ws/diag] PERIODIC session_age=30s last_recv_age=-1s last_send_age=-1s last_X_age=-1s msgs=0 bytes=0 "
            "pings=0 X_sent=0 X_fail=0 gaps[<1s,1-5,5-15,15-30,30-60,>60s]=[0, 0, 0, 0, 0, 0] top_types=[]");
}

TEST(WsDiagnostics, PausesFallIntoTheirBucketsAtTheEdges) {
  // Each pair is a pause in seconds and the gap bucket it must land in. The pairs sit on both
  // sides of every bucket edge, so an edge belongs to the upper bucket: 1.0 goes to bucket 1,
  // while 0.999 stays in 0.
  const std::pair<double, std::size_t> cases[] = {
      {0.0, 0},  {0.999, 0}, {1.0, 1},  {4.999, 1}, {5.0, 2},  {14.9, 2},
      {15.0, 3}, {29.9, 3},  {30.0, 4}, {59.99, 4}, {60.0, 5}, {3600.0, 5},
  };
  for (const auto& [pause, bucket] : cases) {
    WsDiagnostics diagnostics;
    // The first message leaves every bucket empty, as the expected array shows. The second
    // message, `pause` seconds later, adds the one gap, so exactly one bucket holds 1 while msgs
    // counts both.
    diag_record_message(diagnostics, std::nullopt, 1, at(100));
    diag_record_message(diagnostics, std::nullopt, 1, at(100 + pause));
    std::array<std::uint64_t, 6> expected{};
    expected[bucket] = 1;
    EXPECT_EQ(diagnostics.gaps, expected) << pause << " s";
    EXPECT_EQ(diagnostics.msgs, 2u);
  }
}

TEST(WsDiagnostics, TopTypesAreTheEightLargestWithEqualCountsByLabel) {
  WsDiagnostics diagnostics;
  // Accounts, Orders and Positions tie at 2, and A to E tie at 1. The expected list orders ties by
  // label rather than by arrival: Accounts was recorded last yet comes first. The list is cut at
  // eight entries, so D and E drop out.
  const std::pair<const char*, int> counts[] = {{"Quotes", 5}, {"Orders", 2},  {"Positions", 2}, {"Trades", 9},
                                                {"A", 1},      {"B", 1},       {"C", 1},         {"D", 1},
                                                {"E", 1},      {"Accounts", 2}};
  for (const auto& [label, count] : counts) {
    for (int i = 0; i < count; ++i) diag_record_message(diagnostics, label, 0, at(0));
  }
  const std::string summary = format_diag_summary(diagnostics, "PERIODIC", at(0));
  EXPECT_TRUE(summary.ends_with(" top_types=[Trades=9,Quotes=5,Accounts=2,Orders=2,Positions=2,A=1,B=1,C=1]"))
      << summary;
}

TEST(WsDiagnostics, TypeNamesFromTheServerAreEscaped) {
  WsDiagnostics diagnostics;
  diag_record_message(diagnostics, "NEW\n[ws] ORDER REJECTED\x1b[0m", 0, at(0));
  const std::string summary = format_diag_summary(diagnostics, "PERIODIC", at(0));
  EXPECT_TRUE(summary.ends_with(R"( top_types=[NEW\n[ws] ORDER REJECTED\u{1b}[0m=1])")) << summary;
}

}  // namespace
}  // namespace kestrune::dxtrade::push_connection
