/*
 * Runs the program end to end against the fake dxTrade platform: a certificate authority issues
 * the platform's server certificate, the demo market serves the fake over TLS, and the program is
 * started trusting that authority through SSL_CERT_FILE. The key-driving methods judge success
 * only by the requests the fake platform records, and press or type again until the expected
 * request shows up.
 */
#include "trading_session.h"

#include "polling.h"

namespace kestrune::e2e {
namespace {

// Each call issues a fresh server certificate from `authority`, and the login is the same pair of
// constants that config_with_login writes, so the program's login matches what the fake takes.
fake_dxtrade::FakeDxTradeOptions platform_options(const test_tls::CertificateAuthority& authority) {
  const auto certificate = authority.issue_server_certificate();
  fake_dxtrade::FakeDxTradeOptions options;
  options.tls = fake_dxtrade::FakeTls{certificate.certificate_pem, certificate.private_key_pem};
  options.username = fake_username;
  options.password = fake_password;
  return options;
}

// A quick market, so orders fill and locates are quoted within a moment.
demo_market::DemoMarketSettings quick_market(std::chrono::milliseconds tick,
                                             std::chrono::milliseconds locate_offer_delay) {
  // The fill delay stays at 300 ms whatever the tick, so fills come soon after an order is
  // accepted.
  return {.tick_interval = tick, .fill_delay = 300ms, .locate_quote_delay = locate_offer_delay};
}

// TOML's basic string: the fake's login holds no quote or backslash.
std::string toml_string(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

TradingSession::TradingSession(std::chrono::milliseconds tick, std::chrono::milliseconds locate_offer_delay)
    : TradingSession(quick_market(tick, locate_offer_delay)) {}

// Members are built in declaration order: m_authority first, then m_ca_file and m_market, which
// both read it.
TradingSession::TradingSession(const demo_market::DemoMarketSettings& settings)
    : m_ca_file(m_authority.certificate_pem()), m_market(platform_options(m_authority), settings) {}

// The program is stopped in the destructor body, so it ends before the market and the certificate
// file are destroyed.
TradingSession::~TradingSession() { stop_program(); }

// toml_string adds quotes without escaping, which holds only while the URL and login contain no
// quote or backslash.
std::string TradingSession::config_with_login(std::string_view more) {
  return "[broker]\nbroker_type = \"dxtrade\"\nbase_url = " + toml_string(fake().base_url()) +
         "\nusername = " + toml_string(fake_username) + "\npassword = " + toml_string(fake_password) + "\n\n" +
         std::string(more);
}

bool TradingSession::start_program() { return start_program_with({{"SSL_CERT_FILE", m_ca_file.path().string()}}); }

bool TradingSession::connect() {
  return press_until("c", [&] { return !requests_to("/api/auth/login").empty(); });
}

bool TradingSession::enter_symbol(const std::string& side_key, const std::string& symbol) {
  return type_symbol_until(side_key, symbol, [&] {
    for (const auto& request : requests_to("/api/marketdata")) {
      // The symbol is matched with its quotes, so a body naming "GMEX" does not count for "GME".
      if (request.body.find("\"" + symbol + "\"") != std::string::npos) return true;
    }
    return false;
  });
}

bool TradingSession::request_locate(const std::string& symbol) {
  // Only locate requests issued after this count is taken count as success.
  const std::size_t before = requests_to("/api/shortlocate/issue").size();
  return retry_with_patience(
      [&](std::chrono::milliseconds patience) {
        // In a pane already open "l" goes into the field, and ctrl+a replaces it.
        window().press("l");
        // When the focus does not reach the locate symbol field within `patience`, this attempt
        // fails and the next one presses "l" again.
        if (!focus_reaches("loc-symbol", patience)) return false;
        window().press("ctrl+a");
        window().type(symbol);
        window().press("Return");
        return eventually([&] { return requests_to("/api/shortlocate/issue").size() > before; }, patience);
      },
      4s);
}

}  // namespace kestrune::e2e
