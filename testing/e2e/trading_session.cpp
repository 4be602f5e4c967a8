#include "trading_session.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "polling.h"

namespace kestrune::e2e {
namespace {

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
  return {.tick_interval = tick, .fill_delay = 300ms, .locate_quote_delay = locate_offer_delay};
}

std::filesystem::path fresh_folder() {
  std::string name = (std::filesystem::temp_directory_path() / "kestrune-e2e-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return name;
}

// TOML's basic string: the fake's login holds no quote or backslash.
std::string toml_string(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

TradingSession::TradingSession(std::chrono::milliseconds tick, std::chrono::milliseconds locate_offer_delay)
    : TradingSession(quick_market(tick, locate_offer_delay)) {}

TradingSession::TradingSession(const demo_market::DemoMarketSettings& settings)
    : m_ca_file(m_authority.certificate_pem()),
      m_market(platform_options(m_authority), settings),
      m_scratch(fresh_folder()),
      m_config_folder(m_scratch / "kestrune") {
  std::filesystem::create_directory(m_config_folder);
}

TradingSession::~TradingSession() {
  m_program.reset();
  std::error_code ignored;
  std::filesystem::remove_all(m_scratch, ignored);
}

std::string TradingSession::config_with_login(std::string_view more) {
  return "[broker]\nbroker_type = \"dxtrade\"\nbase_url = " + toml_string(fake().base_url()) +
         "\nusername = " + toml_string(fake_username) + "\npassword = " + toml_string(fake_password) + "\n\n" +
         std::string(more);
}

void TradingSession::write_config(const std::string& text) const {
  std::ofstream(m_config_folder / "config.toml", std::ios::binary) << text;
}

std::string TradingSession::config_text() const {
  std::ifstream in(m_config_folder / "config.toml", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TradingSession::start_program() {
  // APPDATA would take precedence over XDG_CONFIG_HOME. Without NO_AT_BRIDGE an
  // accessibility bus started in the private session leaves the page without answers,
  // unless it was running before (keep_accessibility_bridge).
  auto program = child_process::ChildProcess::start(
      KESTRUNE_PROGRAM, {KESTRUNE_PROGRAM},
      {{"APPDATA", std::nullopt},
       {"KESTRUNE_DEBUG", std::nullopt},
       {"NO_AT_BRIDGE", m_accessibility_bridge ? std::nullopt : std::optional<std::string>("1")},
       {"XDG_CONFIG_HOME", m_scratch.string()},
       {"SSL_CERT_FILE", m_ca_file.path().string()}},
      m_scratch);
  if (!program) {
    m_start_error = program.error();
    return false;
  }
  m_program.emplace(std::move(*program));
  m_window.emplace(ProgramWindow::find(m_program->pid(), 30s));
  return m_window->found();
}

std::string TradingSession::failure() const {
  std::string text = m_start_error;
  if (!m_program) return text;
  // The end only: the program logs every push frame.
  constexpr std::size_t tail = 4'000;
  const std::string written = m_program->standard_error();
  return text + "\nthe program wrote, at the end:\n" + written.substr(written.size() - std::min(written.size(), tail));
}

bool TradingSession::wait_until_page_listens() {
  return eventually(
      [&] {
        window().press("t");
        return eventually([&] { return config_text().find("theme = ") != std::string::npos; }, 1500ms);
      },
      60s);
}

bool TradingSession::connect() {
  return eventually(
      [&] {
        window().press("c");
        return eventually([&] { return !requests_to("/api/auth/login").empty(); }, 3s);
      },
      60s);
}

bool TradingSession::enter_symbol(const std::string& side_key, const std::string& symbol) {
  const auto asks_for_quotes = [&] {
    for (const auto& request : requests_to("/api/marketdata")) {
      if (request.body.find("\"" + symbol + "\"") != std::string::npos) return true;
    }
    return false;
  };
  std::string typed = symbol;
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return eventually(
      [&] {
        window().press(side_key);
        window().press("ctrl+a");
        window().type(typed);
        return eventually(asks_for_quotes, 4s);
      },
      60s);
}

}  // namespace kestrune::e2e
