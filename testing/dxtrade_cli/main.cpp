// dxtrade-cli --base-url URL [--ca-file F] [--account ID] [--allow-live] [--symbol S]
//             [--quantity Q] [--limit P] [--listen-ms N]
// Connects, places one limit order, cancels it, and prints every event the push channel
// delivers until it has listened for --listen-ms after the cancel. The login comes from
// KESTRUNE_DXTRADE_USERNAME and KESTRUNE_DXTRADE_PASSWORD when both are set, else from the
// credential store.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "config/secret_service_backend.h"
#include "dxtrade/connect/dxtrade_connect.h"

namespace {

using namespace kestrune;

// The login of the environment, for runs against a fake platform without a keyring.
class EnvironmentLogin final : public config::CredentialBackend {
 public:
  // Both variables must be set, or the caller falls back to the credential store. A variable set
  // to an empty string still counts as set.
  static std::optional<EnvironmentLogin> from_environment() {
    const char* username = std::getenv("KESTRUNE_DXTRADE_USERNAME");
    const char* password = std::getenv("KESTRUNE_DXTRADE_PASSWORD");
    if (username == nullptr || password == nullptr) return std::nullopt;
    return EnvironmentLogin(username, password);
  }

  // The service name is ignored; any entry other than "username" reads the password.
  std::expected<std::string, config::CredentialError> read_secret(std::string_view, std::string_view user) override {
    return std::string(user == "username" ? m_username : m_password);
  }
  std::expected<void, config::CredentialError> store_secret(std::string_view, std::string_view,
                                                            std::string_view) override {
    // The environment login can only be read, so every store attempt is refused.
    return std::unexpected(config::CredentialError{config::CredentialErrorKind::Other, "read-only login"});
  }

 private:
  EnvironmentLogin(std::string username, std::string password)
      : m_username(std::move(username)), m_password(std::move(password)) {}

  std::string m_username;
  std::string m_password;
};

// The order id of the order reply: its "orderId" as text, or none.
std::optional<std::string> order_id_of(const std::string& reply) {
  // Parsing without exceptions turns invalid text into a value that is not an object, which gives
  // nothing. An integer id of 42 becomes "42", a string id is returned as it is, and any other
  // kind of id gives nothing.
  const auto json = nlohmann::json::parse(reply, nullptr, false);
  if (!json.is_object() || !json.contains("orderId")) return std::nullopt;
  const auto& id = json["orderId"];
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  return std::nullopt;
}

// Prints until length has passed, or stops early on the first receive error, such as a closed
// stream.
void print_events(broker::Receiver<broker::BrokerEvent>& events, std::chrono::milliseconds length) {
  const auto until = std::chrono::steady_clock::now() + length;
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
    auto event = events.recv_for(until - now);
    if (!event) return;
    std::cout << "event: " << broker::event_debug_text(*event) << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // With SIGPIPE ignored, a write to a socket the peer has closed fails with an error instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);
  CLI::App app("Connects to a dxTrade platform, places a limit order and cancels it.");
  config::Config config;
  dxtrade::connect::DxTradeConnectSettings settings;
  std::string symbol = "AAPL";
  double quantity = 1;
  double limit = 1.0;
  int listen_ms = 2000;
  app.add_option("--base-url", config.broker.base_url, "the platform's URL")->required();
  app.add_option("--ca-file", settings.http.ca_file, "certificates to trust instead of the system's");
  app.add_option("--account", config.account.id, "the account to trade on");
  app.add_flag("--allow-live", config.account.allow_live, "allow a live account");
  app.add_option("--symbol", symbol);
  app.add_option("--quantity", quantity);
  app.add_option("--limit", limit, "the limit price");
  app.add_option("--listen-ms", listen_ms, "how long to print events after the cancel");
  CLI11_PARSE(app, argc, argv);
  // Copied after parsing, so the push connection trusts the same --ca-file as the HTTP client.
  settings.push.client.ca_file = settings.http.ca_file;

  auto environment_login = EnvironmentLogin::from_environment();
  // environment_login lives for all of main, so the reference stays valid for connect and
  // everything after it.
  config::CredentialBackend& login = environment_login
                                         ? static_cast<config::CredentialBackend&>(*environment_login)
                                         : static_cast<config::CredentialBackend&>(config::secret_service_backend());
  auto connected = dxtrade::connect::dxtrade_connect(config, login, settings);
  if (!connected) {
    std::cerr << connected.error().text() << std::endl;
    return 1;
  }
  // With no current account the id is empty, and the cancel below is sent with an empty account.
  const std::string account = connected->state.current_account_id().value_or("");
  std::cout << "connected: account=" << account << " status=" << connected->state.status << std::endl;
  auto stream = std::move(connected->starter).start();
  if (!stream) {
    std::cerr << stream.error().text() << std::endl;
    return 1;
  }
  // Detached because main returns without joining the reader.
  stream->thread.detach();
  broker::Broker& broker = *connected->broker;

  int status = 0;
  auto placed =
      broker.place_order(symbol, "BUY", "LIMIT", quantity, limit, std::nullopt, "DAY", std::nullopt, std::nullopt);
  if (!placed) {
    std::cerr << placed.error().text() << std::endl;
    status = 1;
  } else {
    std::cout << "placed: " << *placed << std::endl;
    // Half the listen time comes before the cancel: --listen-ms 2000 listens 1000 ms here and 2000
    // ms after.
    print_events(stream->events, std::chrono::milliseconds(listen_ms / 2));
    // With no order id in the reply nothing can be cancelled, and the run exits with status 1.
    if (const auto order_id = order_id_of(*placed)) {
      auto cancelled = broker.cancel_order(account, *order_id);
      if (cancelled) {
        std::cout << "cancelled: " << *cancelled << std::endl;
      } else {
        std::cerr << cancelled.error().text() << std::endl;
        status = 1;
      }
    } else {
      std::cerr << "the order reply carries no order id to cancel" << std::endl;
      status = 1;
    }
  }
  // Runs even when placing failed, so any events from the platform are still printed.
  print_events(stream->events, std::chrono::milliseconds(listen_ms));
  // The exit status is 1 if placing, reading the id, or cancelling failed, else 0.
  broker.disconnect();
  return status;
}
