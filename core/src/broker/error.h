#pragma once
// The single error type of the broker side, and the result type of every fallible
// broker-side operation. Each error shows as one line of text.
#include <expected>
#include <optional>
#include <string>

namespace kestrune::broker {

class BrokerError {
 public:
  enum class Kind { Config, Login, Http, WebSocket, Json, Io, LiveAccountGuard, Refused };

  [[nodiscard]] static BrokerError config(std::string detail);
  [[nodiscard]] static BrokerError login(std::string detail);
  [[nodiscard]] static BrokerError http(std::string detail);
  [[nodiscard]] static BrokerError websocket(std::string detail);
  // The JSON reader's message.
  [[nodiscard]] static BrokerError json(std::string message);
  // The operating system's message.
  [[nodiscard]] static BrokerError io(std::string message);
  [[nodiscard]] static BrokerError live_account_guard(std::string account, std::optional<bool> paper_money);
  // The WebSocket client's display text of one of its errors.
  [[nodiscard]] static BrokerError from_ws_error(std::string client_error_text);
  // A request the broker will not send, for a reason of the request itself; the detail says
  // why and what to do instead, and shows alone, so that it reads whole in a status line.
  [[nodiscard]] static BrokerError refused(std::string detail);

  Kind kind() const { return m_kind; }
  // The detail text; for the live-account guard, the account id.
  const std::string& detail() const { return m_detail; }
  std::optional<bool> paper_money() const { return m_paper_money; }

  // The one-line text shown to the user.
  std::string text() const;

  friend bool operator==(const BrokerError&, const BrokerError&) = default;

 private:
  // The detail made valid UTF-8 (U+FFFD for invalid bytes): it may quote outside bytes, such
  // as a reply body or a JSON reader's last bytes read, cut inside a character.
  BrokerError(Kind kind, std::string detail, std::optional<bool> paper_money = std::nullopt);

  Kind m_kind;
  std::string m_detail;
  std::optional<bool> m_paper_money;
};

template <class T>
using Result = std::expected<T, BrokerError>;

}  // namespace kestrune::broker
