#pragma once
// One end-to-end run: the fake dxTrade platform with its demo market over TLS on
// 127.0.0.1, a fresh configuration folder, and the real program started against both with
// the platform's certificate authority in SSL_CERT_FILE. The keyring is the session's
// (scripts/with-keyring.sh).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process/child_process.h"
#include "demo_market/demo_market.h"
#include "program_window.h"
#include "test_tls/certificate_authority.h"

namespace kestrune::e2e {

using namespace std::chrono_literals;

// The login the fake platform takes.
inline constexpr std::string_view fake_username = "e2e-trader";
inline constexpr std::string_view fake_password = "e2e pass: w0rd!";

class TradingSession {
 public:
  // Prices move and quotes go out every `tick`; a locate request is offered after
  // `locate_offer_delay`.
  explicit TradingSession(std::chrono::milliseconds tick = 100ms, std::chrono::milliseconds locate_offer_delay = 300ms);
  // A market of these settings.
  explicit TradingSession(const demo_market::DemoMarketSettings& settings);
  ~TradingSession();
  TradingSession(const TradingSession&) = delete;
  TradingSession& operator=(const TradingSession&) = delete;

  fake_dxtrade::FakeDxTrade& fake() { return m_market.fake(); }
  std::vector<fake_dxtrade::FakeRequest> requests_to(std::string_view path) { return fake().requests_to(path); }
  const std::filesystem::path& config_folder() const { return m_config_folder; }
  // The file that holds the platform's certificate authority.
  std::string ca_file() const { return m_ca_file.path().string(); }

  // config.toml for this platform with the login in the file (the program moves it into the
  // keyring when it starts), followed by `more`.
  std::string config_with_login(std::string_view more = {});
  void write_config(const std::string& text) const;
  std::string config_text() const;

  // Starts the program; false, with the reason in failure(), when no window showed a page.
  bool start_program();
  const ProgramWindow& window() const { return *m_window; }
  child_process::ChildProcess& program() { return *m_program; }
  std::string failure() const;

  // Presses "t" until the page changes the theme, which it does only once it listens to
  // keys and its start-up splash is gone.
  bool wait_until_page_listens();
  // Presses "c" until the platform sees a login.
  bool connect();
  // Chooses a side ("b" or "s") and types `symbol` into the order bar until the program
  // asks the platform for its quotes; the presses do nothing until the page is connected.
  bool enter_symbol(const std::string& side_key, const std::string& symbol);

  // Programs started from now on keep their accessibility bridge on, so page_text.h reads
  // their page; the session's accessibility bus must be running first.
  void keep_accessibility_bridge() { m_accessibility_bridge = true; }

 private:
  test_tls::CertificateAuthority m_authority;
  test_tls::TemporaryFile m_ca_file;
  demo_market::DemoMarket m_market;
  std::filesystem::path m_scratch;
  std::filesystem::path m_config_folder;
  std::optional<child_process::ChildProcess> m_program;
  std::optional<ProgramWindow> m_window;
  std::string m_start_error;
  bool m_accessibility_bridge = false;
};

}  // namespace kestrune::e2e
