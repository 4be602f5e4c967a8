// The order round trip (pre-check, then the order) against the fake platform over TLS on
// 127.0.0.1: on a warm session, whose connection stays open from one order to the next, and
// with a new agent for every order, which connects and completes a TLS handshake first.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "dxtrade/dxtrade_broker.h"
#include "quiet_stderr.h"
#include "tls_platform.h"

namespace {

using namespace kestrune;
using namespace kestrune::dxtrade;
using bench::QuietStderr;
using bench::TlsPlatform;

// A broker on a logged-in session of the platform, with its own HTTP agent.
DxTradeBroker new_broker(const TlsPlatform& platform) {
  HttpAgentSettings settings;
  settings.ca_file = platform.ca_file();
  auto agent = HttpAgent::create(std::move(settings));
  if (!agent) throw std::runtime_error(agent.error().text());
  DxTradeSession session{platform.fake.base_url(), "tok", "track", std::move(*agent),
                         std::make_shared<CookieJar>(CookieMap{{"JSESSIONID", "s1"}})};
  return DxTradeBroker(std::move(session), std::nullopt, std::make_shared<AccountIdSlot>("ACC-1"));
}

void place_one(benchmark::State& state, DxTradeBroker& broker) {
  const auto reply =
      broker.place_order("ABC", "BUY", "LIMIT", 100, 10.0, std::nullopt, "DAY", std::nullopt, std::nullopt);
  if (!reply) state.SkipWithError(reply.error().text().c_str());
}

void BM_OrderOnWarmSession(benchmark::State& state) {
  const TlsPlatform platform;
  DxTradeBroker broker = new_broker(platform);
  const QuietStderr quiet;
  place_one(state, broker);  // connects
  for (auto _ : state) place_one(state, broker);
}
BENCHMARK(BM_OrderOnWarmSession)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OrderOnNewConnection(benchmark::State& state) {
  const TlsPlatform platform;
  const QuietStderr quiet;
  for (auto _ : state) {
    DxTradeBroker broker = new_broker(platform);
    place_one(state, broker);
  }
}
BENCHMARK(BM_OrderOnNewConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
