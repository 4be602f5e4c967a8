/*
 * Keeps the push reader's health counters. diag_record_message updates the pause buckets, the
 * totals and the per-label counts for each received message. format_diag_summary turns them into
 * one "[ws/diag]" line, with ages relative to a given now, the pause histogram and at most eight
 * labels, largest counts first. diag_log_summary writes that line to the debug log.
 */
#include "dxtrade/push_connection/ws_diagnostics.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "log/stderr_line.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade::push_connection {
namespace {

std::size_t gap_bucket(double seconds) {
  static constexpr double upper_bounds[] = {1.0, 5.0, 15.0, 30.0, 60.0};
  std::size_t bucket = 0;
  while (bucket < std::size(upper_bounds) && seconds >= upper_bounds[bucket]) ++bucket;
  return bucket;
}

std::int64_t age_or_none(const std::optional<MonotonicTime>& since, MonotonicTime now) {
  // -1 stands for an event that never happened, such as no message received yet.
  return since ? whole_seconds(*since, now) : -1;
}

}  // namespace

std::int64_t whole_seconds(MonotonicTime since, MonotonicTime now) {
  // duration_cast truncates, so a span of 2.9 s gives 2.
  return std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
}

void diag_record_message(WsDiagnostics& diagnostics, std::optional<std::string_view> label, std::uint64_t bytes,
                         MonotonicTime now) {
  if (diagnostics.last_recv) {
    // The first recorded message has no previous one and gets no bucket, so the buckets always sum
    // to msgs minus one once msgs is above zero.
    ++diagnostics.gaps[gap_bucket(std::chrono::duration<double>(now - *diagnostics.last_recv).count())];
  }
  diagnostics.last_recv = now;
  ++diagnostics.msgs;
  diagnostics.bytes += bytes;
  if (label) {
    auto found = diagnostics.type_counts.find(*label);
    // The transparent comparator lets a string_view be looked up directly; a std::string is built
    // only for a new label.
    if (found == diagnostics.type_counts.end()) found = diagnostics.type_counts.emplace(std::string(*label), 0).first;
    ++found->second;
  }
}

std::string format_diag_summary(const WsDiagnostics& diagnostics, std::string_view reason, MonotonicTime now) {
  std::vector<std::pair<std::string_view, std::uint64_t>> top(diagnostics.type_counts.begin(),
                                                              diagnostics.type_counts.end());
  // The vector starts in the map's label order, and stable_sort keeps that order among equal
  // counts.
  std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (top.size() > 8) top.resize(8);

  std::string line = "[ws/diag] ";
  line += reason;
  line += " session_age=" + std::to_string(whole_seconds(diagnostics.session_start, now)) + "s";
  line += " last_recv_age=" + std::to_string(age_or_none(diagnostics.last_recv, now)) + "s";
  line += " last_send_age=" + std::to_string(age_or_none(diagnostics.last_send, now)) + "s";
  line += " last_X_age=-1s";
  line += " msgs=" + std::to_string(diagnostics.msgs);
  line += " bytes=" + std::to_string(diagnostics.bytes);
  line += " pings=" + std::to_string(diagnostics.pings);
  line += " X_sent=0 X_fail=0 gaps[<1s,1-5,5-15,15-30,30-60,>60s]=[";
  for (std::size_t i = 0; i < diagnostics.gaps.size(); ++i) {
    if (i > 0) line += ", ";
    line += std::to_string(diagnostics.gaps[i]);
  }
  line += "] top_types=[";
  for (std::size_t i = 0; i < top.size(); ++i) {
    if (i > 0) line += ',';
    line += text::line_safe(top[i].first);  // a type name is the server's text
    line += '=';
    line += std::to_string(top[i].second);
  }
  line += ']';
  return line;
}

void diag_log_summary(const WsDiagnostics& diagnostics, std::string_view reason, MonotonicTime now) {
  log::write_debug_line(format_diag_summary(diagnostics, reason, now));
}

}  // namespace kestrune::dxtrade::push_connection
