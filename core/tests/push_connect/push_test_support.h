#pragma once
// What the push connection tests share: settings with millisecond timings, a clock the test
// scripts, and the diagnostic lines that standard error received.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxtrade/push_connection/push_settings.h"
#include "fake_dxtrade/fake_dxtrade.h"
#include "fake_dxtrade/push_routes.h"
#include "fake_dxtrade/session_routes.h"
#include "test_tls/certificate_authority.h"

namespace kestrune::dxtrade::push_connection::testing {

using namespace std::chrono_literals;

// The Cookie header of a logged-in session, as the fake's connector expects it.
inline std::string session_cookies() {
  return std::string(fake_dxtrade::start_page_cookie) + "; " + std::string(fake_dxtrade::login_session_cookie);
}

// Timings short enough for tests; the drain phases long enough that a loaded machine still
// reads a scripted snapshot inside them.
inline PushSettings fast_settings(std::string ca_file = {}) {
  PushSettings settings;
  settings.client.ca_file = std::move(ca_file);
  settings.client.handshake_timeout = 5s;
  settings.client.write_timeout = 2s;
  settings.client.close_timeout = 500ms;
  settings.snapshot_read_timeout = 50ms;
  settings.snapshot_first_phase = 2s;
  settings.snapshot_second_phase = 200ms;
  settings.stream_read_timeout = 20ms;
  return settings;
}

inline fake_dxtrade::FakeDxTradeOptions tls_options(const test_tls::CertificateAuthority& authority) {
  const auto certificate = authority.issue_server_certificate();
  fake_dxtrade::FakeDxTradeOptions options;
  options.tls = fake_dxtrade::FakeTls{certificate.certificate_pem, certificate.private_key_pem};
  return options;
}

// A monotonic clock that gives the listed seconds, one per call, then keeps the last.
class ScriptedClock {
 public:
  explicit ScriptedClock(std::vector<double> seconds) : m_seconds(std::move(seconds)) {}

  MonotonicClock clock() {
    return [this] {
      std::lock_guard lock(m_mutex);
      const double seconds = m_seconds[std::min(m_next, m_seconds.size() - 1)];
      ++m_next;
      return std::chrono::steady_clock::time_point(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    };
  }

 private:
  std::mutex m_mutex;
  std::vector<double> m_seconds;
  std::size_t m_next = 0;
};

// Standard error from construction to the first call of lines(): each line without its
// time stamp.
class StderrLines {
 public:
  StderrLines() { ::testing::internal::CaptureStderr(); }
  ~StderrLines() {
    if (!m_lines) ::testing::internal::GetCapturedStderr();
  }

  const std::vector<std::string>& lines() {
    if (m_lines) return *m_lines;
    const std::string text = ::testing::internal::GetCapturedStderr();
    m_lines.emplace();
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      if (line.starts_with('[') && line.size() > 26 && line[24] == ']') line = line.substr(26);
      m_lines->push_back(std::move(line));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return *m_lines;
  }

  // The lines that begin with `prefix`, in order.
  std::vector<std::string> starting(std::string_view prefix) {
    std::vector<std::string> matching;
    for (const auto& line : lines()) {
      if (line.starts_with(prefix)) matching.push_back(line);
    }
    return matching;
  }

 private:
  std::optional<std::vector<std::string>> m_lines;
};

}  // namespace kestrune::dxtrade::push_connection::testing
