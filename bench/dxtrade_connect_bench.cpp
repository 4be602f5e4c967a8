// A whole dxTrade connect against the fake platform over TLS on 127.0.0.1: the start page
// and login, the push channel's upgrade and snapshot, the confirmation of the account and
// the default stock route. The deliberate pauses (the snapshot's second phase, the settles
// and drains after the switch and the route) are set to zero, so the figure is the work and
// the round trips; a real connect adds them. Its anchor, in the same run, is one
// authenticated GET of the platform (an instrument lookup) on a session connect set up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "config/config.h"
#include "config/credential_backend.h"
#include "dxtrade/connect/dxtrade_connect.h"
#include "quiet_stderr.h"
#include "tls_platform.h"

namespace {

using namespace kestrune;
using namespace std::chrono_literals;
using bench::QuietStderr;
using bench::TlsPlatform;

// The platform's login, as the credential store would give it.
class PlatformLogin final : public config::CredentialBackend {
 public:
  explicit PlatformLogin(const fake_dxtrade::FakeDxTradeOptions& options) : m_options(options) {}

  std::expected<std::string, config::CredentialError> read_secret(std::string_view, std::string_view user) override {
    return user == "username" ? m_options.username : m_options.password;
  }
  std::expected<void, config::CredentialError> store_secret(std::string_view, std::string_view,
                                                            std::string_view) override {
    return {};
  }

 private:
  const fake_dxtrade::FakeDxTradeOptions& m_options;
};

dxtrade::connect::DxTradeConnectSettings no_pauses(const std::string& ca_file) {
  dxtrade::connect::DxTradeConnectSettings settings;
  settings.http.ca_file = ca_file;
  settings.push.client.ca_file = ca_file;
  // Read time limits only bound a wait for what has not come; they add nothing here.
  settings.push.snapshot_read_timeout = 1s;
  settings.push.snapshot_second_phase = 0ms;
  settings.switch_settle = 0ms;
  settings.switch_drain = 0ms;
  settings.route_settle = 0ms;
  return settings;
}

struct ConnectFixture {
  TlsPlatform platform;
  PlatformLogin login{platform.fake.options()};
  config::Config config;
  dxtrade::connect::DxTradeConnectSettings settings = no_pauses(platform.ca_file());

  ConnectFixture() { config.broker.base_url = platform.fake.base_url(); }

  state::ConnectResult connect() {
    auto connected = dxtrade::connect::dxtrade_connect(config, login, settings);
    if (!connected) throw std::runtime_error(connected.error().text());
    return std::move(*connected);
  }
};

void BM_DxTradeConnect(benchmark::State& bench) {
  ConnectFixture fixture;
  const QuietStderr quiet;
  for (auto _ : bench) {
    auto connected = fixture.connect();
    bench.PauseTiming();
    connected.broker->disconnect();
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_DxTradeConnect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AuthenticatedGet(benchmark::State& bench) {
  ConnectFixture fixture;
  const QuietStderr quiet;
  auto connected = fixture.connect();
  for (auto _ : bench) {
    auto info = connected.broker->get_instrument_info("AAPL");
    if (!info) bench.SkipWithError(info.error().text().c_str());
  }
  connected.broker->disconnect();
}
BENCHMARK(BM_AuthenticatedGet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
