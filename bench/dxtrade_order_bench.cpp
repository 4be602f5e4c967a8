// The order round trip (pre-check, then the order) against the fake platform over TLS on
// 127.0.0.1: on a warm session, whose connection stays open from one order to the next, and
// with a new agent for every order, which connects and completes a TLS handshake first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "dxtrade/dxtrade_broker.h"
#include "fake_dxtrade/fake_dxtrade.h"
#include "test_tls/certificate_authority.h"

namespace {

using namespace kestrune;
using namespace kestrune::dxtrade;

fake_dxtrade::FakeDxTradeOptions tls_options(const test_tls::CertificateAuthority& authority) {
  const auto certificate = authority.issue_server_certificate();
  fake_dxtrade::FakeDxTradeOptions options;
  options.tls = fake_dxtrade::FakeTls{certificate.certificate_pem, certificate.private_key_pem};
  return options;
}

// The platform over TLS, with its certificate authority trusted through a file.
struct TlsPlatform {
  test_tls::CertificateAuthority authority;
  fake_dxtrade::FakeDxTrade fake{tls_options(authority)};
  test_tls::TemporaryFile trusted{authority.certificate_pem()};

  DxTradeBroker broker() const {
    HttpAgentSettings settings;
    settings.ca_file = trusted.path().string();
    auto agent = HttpAgent::create(std::move(settings));
    if (!agent) throw std::runtime_error(agent.error().text());
    DxTradeSession session{fake.base_url(), "tok", "track", std::move(*agent),
                           std::make_shared<CookieJar>(CookieMap{{"JSESSIONID", "s1"}})};
    return DxTradeBroker(std::move(session), std::nullopt, std::make_shared<AccountIdSlot>("ACC-1"));
  }
};

// The order and wire lines go to /dev/null while it lives, so the figures hold no terminal
// output.
class QuietStderr {
 public:
  QuietStderr() : m_saved(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStderr() {
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int m_saved;
};

void place_one(benchmark::State& state, DxTradeBroker& broker) {
  const auto reply =
      broker.place_order("ABC", "BUY", "LIMIT", 100, 10.0, std::nullopt, "DAY", std::nullopt, std::nullopt);
  if (!reply) state.SkipWithError(reply.error().text().c_str());
}

void BM_OrderOnWarmSession(benchmark::State& state) {
  const TlsPlatform platform;
  DxTradeBroker broker = platform.broker();
  const QuietStderr quiet;
  place_one(state, broker);  // connects
  for (auto _ : state) place_one(state, broker);
}
BENCHMARK(BM_OrderOnWarmSession)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OrderOnNewConnection(benchmark::State& state) {
  const TlsPlatform platform;
  const QuietStderr quiet;
  for (auto _ : state) {
    DxTradeBroker broker = platform.broker();
    place_one(state, broker);
  }
}
BENCHMARK(BM_OrderOnNewConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
