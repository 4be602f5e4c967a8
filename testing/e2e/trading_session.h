#pragma once
// One end-to-end run against dxTrade: the fake platform with its demo market over TLS on
// 127.0.0.1 and the real program started against it with the platform's certificate
// authority in SSL_CERT_FILE. The keyring is the session's (scripts/with-keyring.sh).
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "demo_market/demo_market.h"
#include "program_session.h"
#include "test_tls/certificate_authority.h"

namespace kestrune::e2e {

// The login the fake platform takes.
inline constexpr std::string_view fake_username = "e2e-trader";
inline constexpr std::string_view fake_password = "e2e pass: w0rd!";

class TradingSession : public ProgramSession {
 public:
  // Prices move and quotes go out every `tick`; a locate request is offered after
  // `locate_offer_delay`.
  explicit TradingSession(std::chrono::milliseconds tick = 100ms, std::chrono::milliseconds locate_offer_delay = 300ms);
  // A market of these settings.
  explicit TradingSession(const demo_market::DemoMarketSettings& settings);
  ~TradingSession();

  demo_market::DemoMarket& market() { return m_market; }
  fake_dxtrade::FakeDxTrade& fake() { return m_market.fake(); }
  std::vector<fake_dxtrade::FakeRequest> requests_to(std::string_view path) { return fake().requests_to(path); }
  // The file that holds the platform's certificate authority.
  std::string ca_file() const { return m_ca_file.path().string(); }

  // config.toml for this platform with the login in the file (the program moves it into the
  // keyring when it starts), followed by `more`.
  std::string config_with_login(std::string_view more = {});

  // Starts the program trusting the platform's certificate authority; false, with the
  // reason in failure(), when no window showed a page.
  bool start_program();
  // Presses "c" until the platform sees a login.
  bool connect();
  // Chooses a side ("b" or "s") and types `symbol` into the order bar until the program
  // asks the platform for its quotes; the presses do nothing until the page is connected.
  bool enter_symbol(const std::string& side_key, const std::string& symbol);
  // Opens the short-locate pane ("l", once the page is connected) and requests a locate of
  // `symbol` from its symbol field until the platform is asked for one.
  bool request_locate(const std::string& symbol);

 private:
  test_tls::CertificateAuthority m_authority;
  test_tls::TemporaryFile m_ca_file;
  demo_market::DemoMarket m_market;
};

}  // namespace kestrune::e2e
