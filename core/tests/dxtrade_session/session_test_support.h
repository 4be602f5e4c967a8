#pragma once
// What the session tests share: an agent with test timings, and standard error captured
// while the session writes its wire lines.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "dxtrade/http_agent.h"
#include "dxtrade/session.h"
#include "fake_dxtrade/fake_dxtrade.h"
#include "test_tls/certificate_authority.h"

namespace kestrune::dxtrade {

// The limits only stop a hung test; they are wide because sanitized builds on a loaded
// machine are slow. Tests of a limit itself set their own, shorter one.
inline std::shared_ptr<HttpAgent> test_agent(HttpAgentSettings settings = {}) {
  settings.request_timeout = std::min(settings.request_timeout, std::chrono::milliseconds(20'000));
  settings.connect_timeout = std::min(settings.connect_timeout, std::chrono::milliseconds(20'000));
  auto agent = HttpAgent::create(std::move(settings));
  if (!agent) throw std::runtime_error(agent.error().text());
  return *agent;
}

inline std::shared_ptr<HttpAgent> agent_with_timeout(std::chrono::milliseconds request_timeout) {
  HttpAgentSettings settings;
  settings.request_timeout = request_timeout;
  return test_agent(std::move(settings));
}

inline std::shared_ptr<HttpAgent> agent_trusting(std::string ca_file) {
  HttpAgentSettings settings;
  settings.ca_file = std::move(ca_file);
  return test_agent(std::move(settings));
}

inline fake_dxtrade::FakeDxTradeOptions tls_options(const test_tls::CertificateAuthority& authority) {
  const auto certificate = authority.issue_server_certificate();
  fake_dxtrade::FakeDxTradeOptions options;
  options.tls = fake_dxtrade::FakeTls{certificate.certificate_pem, certificate.private_key_pem};
  return options;
}

inline DxTradeSession test_session(const fake_dxtrade::FakeDxTrade& fake, CookieMap cookies = {},
                                   std::string csrf_token = "tok", std::string tracking_id = "track") {
  return {fake.base_url(), std::move(csrf_token), std::move(tracking_id), test_agent(),
          std::make_shared<CookieJar>(std::move(cookies))};
}

// Standard error written between construction and finish().
class StderrCapture {
 public:
  StderrCapture() { testing::internal::CaptureStderr(); }
  ~StderrCapture() {
    if (!m_finished) testing::internal::GetCapturedStderr();
  }
  std::string finish() {
    m_finished = true;
    return testing::internal::GetCapturedStderr();
  }

 private:
  bool m_finished = false;
};

}  // namespace kestrune::dxtrade
