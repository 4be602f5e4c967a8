// fake-dxtrade --port N [--tls] [--market] [--username U] [--password P]
// Serves the fake platform on 127.0.0.1 until interrupted. With --tls it makes a certificate
// authority for this run and writes its certificate to a file, for the client to trust.
// With --market a small moving market stands behind it (see demo_market.h).
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

#include "demo_market/demo_market.h"
#include "fake_dxtrade/fake_dxtrade.h"
#include "test_tls/certificate_authority.h"

namespace {

int usage(std::string_view problem) {
  std::cerr << "fake-dxtrade: " << problem
            << "\nusage: fake-dxtrade --port N [--tls] [--market] [--username U] [--password P]\n";
  return 2;
}

std::optional<std::uint16_t> port_number(std::string_view text) {
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrune;
  fake_dxtrade::FakeDxTradeOptions options;
  std::optional<std::uint16_t> port;
  bool tls = false;
  bool market = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--tls") {
      tls = true;
    } else if (argument == "--market") {
      market = true;
    } else if (argument == "--port" && has_value) {
      port = port_number(argv[++i]);
      if (!port) return usage("--port needs a number from 0 to 65535");
    } else if (argument == "--username" && has_value) {
      options.username = argv[++i];
    } else if (argument == "--password" && has_value) {
      options.password = argv[++i];
    } else {
      return usage("unexpected argument " + std::string(argument));
    }
  }
  if (!port) return usage("--port is required");
  options.port = *port;

  // Wait for the stop signal in this thread only; the server thread never sees it.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::optional<test_tls::CertificateAuthority> authority;
  std::optional<test_tls::TemporaryFile> authority_file;
  if (tls) {
    authority.emplace();
    const auto certificate = authority->issue_server_certificate();
    options.tls = fake_dxtrade::FakeTls{certificate.certificate_pem, certificate.private_key_pem};
    authority_file.emplace(authority->certificate_pem());
  }
  std::optional<demo_market::DemoMarket> demo;
  std::optional<fake_dxtrade::FakeDxTrade> plain;
  fake_dxtrade::FakeDxTrade& fake = market ? demo.emplace(options).fake() : plain.emplace(options);
  std::cout << "fake-dxtrade listening on " << fake.base_url();
  if (authority_file) std::cout << " ca-file=" << authority_file->path().string();
  std::cout << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}
