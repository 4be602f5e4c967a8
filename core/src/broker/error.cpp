/*
 * Builds each kind of BrokerError through named factories that all go through one private
 * constructor, which makes the detail valid UTF-8 before storing it. text() then renders the error
 * as one line by putting its kind's label in front of the detail.
 */
#include "broker/error.h"

#include "text/debug_text.h"
#include "text/utf8.h"

namespace kestrune::broker {

// The validity check comes first so that valid detail is moved in without a copy; only invalid
// input pays for the conversion.
BrokerError::BrokerError(Kind kind, std::string detail, std::optional<bool> paper_money)
    : m_kind(kind),
      m_detail(text::is_valid_utf8(detail) ? std::move(detail) : text::to_valid_utf8(detail)),
      m_paper_money(paper_money) {}

BrokerError BrokerError::config(std::string detail) { return {Kind::Config, std::move(detail)}; }
BrokerError BrokerError::login(std::string detail) { return {Kind::Login, std::move(detail)}; }
BrokerError BrokerError::http(std::string detail) { return {Kind::Http, std::move(detail)}; }
BrokerError BrokerError::websocket(std::string detail) { return {Kind::WebSocket, std::move(detail)}; }
BrokerError BrokerError::json(std::string message) { return {Kind::Json, std::move(message)}; }
BrokerError BrokerError::io(std::string message) { return {Kind::Io, std::move(message)}; }

BrokerError BrokerError::live_account_guard(std::string account, std::optional<bool> paper_money) {
  return {Kind::LiveAccountGuard, std::move(account), paper_money};
}

// Adds no prefix of its own; text() gives it the same "WebSocket error: " label as websocket().
BrokerError BrokerError::from_ws_error(std::string client_error_text) {
  return websocket(std::move(client_error_text));
}

BrokerError BrokerError::refused(std::string detail) { return {Kind::Refused, std::move(detail)}; }

std::string BrokerError::text() const {
  switch (m_kind) {
    case Kind::Config:
      return "config error: " + m_detail;
    case Kind::Login:
      return "login failed: " + m_detail;
    case Kind::Http:
      return "HTTP error: " + m_detail;
    case Kind::WebSocket:
      return "WebSocket error: " + m_detail;
    case Kind::Json:
      return "JSON error: " + m_detail;
    case Kind::Io:
      return "IO error: " + m_detail;
    // For this kind the detail holds the account id, not a message, and the flag comes from
    // m_paper_money, which only live_account_guard sets.
    case Kind::LiveAccountGuard:
      return "live account guard: account " + m_detail +
             " is not a paper account (paperMoney=" + text::debug_text(m_paper_money) +
             "). Set allow_live = true to trade on live accounts.";
    case Kind::Refused:
      return m_detail;
  }
  // Reached only when m_kind holds a value outside the enumerators; it falls back to the bare
  // detail.
  return m_detail;
}

}  // namespace kestrune::broker
