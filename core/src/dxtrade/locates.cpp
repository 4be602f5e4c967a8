// Short locates: request one, accept a quoted offer, decline it. The locate's state comes
// on the push channel; a reply only says whether the server refused.
#include "dxtrade/cookie_text.h"
#include "dxtrade/dxtrade_broker.h"
#include "dxtrade/query_text.h"
#include "dxtrade/rejection_text.h"
#include "dxtrade/shown_body.h"
#include "log/stderr_line.h"
#include "model/text_reader.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade {
namespace {

// Carries everything send_locate_request needs for one kind of request, so issue, accept and
// decline differ only in these values. "word" also builds the fallback error texts, for example
// "Short locate decline failed: HTTP 503".
struct LocateRequest {
  std::string_view word;  // "issue", "accept" or "decline"
  std::string url;
  std::string context;  // names the request in a rejection text
  // The error text when a success reply says the server refused, with the reason.
  std::string (*refusal)(const LocateRequest& request, std::string_view reason);
};

// Logs the reason with line breaks made safe, but keeps the raw reason in the error text. For
// context "Short locate for ABC" and reason "no shares" it gives "REJECTED: Short locate for ABC
// rejected by broker (no shares)".
std::string issue_refusal(const LocateRequest& request, std::string_view reason) {
  log::write_debug_line("[sls] issue REJECTED by server: " + text::line_safe(reason));
  return "REJECTED: " + request.context + " rejected by broker (" + std::string(reason) + ")";
}

// Writes no log line. For word "accept" and reason "no shares" it gives "Short locate accept
// rejected: no shares".
std::string answer_refusal(const LocateRequest& request, std::string_view reason) {
  return "Short locate " + std::string(request.word) + " rejected: " + std::string(reason);
}

// A success reply can still carry a refusal: {"status":"FAILED"|"ERROR","message":reason}.
std::optional<std::string> refusal_reason(std::string_view body) {
  const auto parsed = model::parse_json_text(body);
  // A body that is not JSON, or not an object, counts as no refusal, so the request is treated as
  // accepted.
  if (!parsed || !parsed->value.is_object()) return std::nullopt;
  const auto& reply = parsed->value;
  const auto status = reply.find("status");
  if (status == reply.end() || !status->is_string()) return std::nullopt;
  const auto& status_text = status->get_ref<const std::string&>();
  // Any other status text, including "OK" or a different case such as "failed", is not a refusal.
  if (status_text != "FAILED" && status_text != "ERROR") return std::nullopt;
  const auto message = reply.find("message");
  if (message != reply.end() && message->is_string()) return message->get<std::string>();
  // A refusal status without a string "message" still refuses, with this reason.
  return "unknown error";
}

broker::Result<void> send_locate_request(const DxTradeSession& session, const LocateRequest& request) {
  const std::string word(request.word);
  log::write_debug_line("[sls] POST " + request.url + " (" + word + ")");
  // Only the cookie names are logged, while the jar is held for the duration of the callback.
  session.cookie_jar->with_cookies([](const CookieMap& cookies) { log_cookie_keys(cookies); });

  // The body is empty, because every parameter rides in the URL's query string.
  const auto reply = session.request(HttpMethod::Post, request.url, {});
  if (!reply) {
    // No reply at all. The logged detail is made line-safe, while the returned text keeps it raw
    // after "Short locate {word} failed: ".
    log::write_debug_line("[sls] " + word + " FAILED (network): " + text::line_safe(reply.error().detail()));
    return std::unexpected(broker::BrokerError::http("Short locate " + word + " failed: " + reply.error().detail()));
  }
  const std::string status = std::to_string(reply->status);
  log::write_debug_line("[sls] " + word + " response (" + status + "): " + shown_body(reply->body));
  if (is_error_status(reply->status)) {
    // The server's own rejection text is preferred; only when rejection_text finds none does the
    // plain status text stand in.
    auto rejection = rejection_text(reply->body, request.context);
    if (!rejection) rejection = "Short locate " + word + " failed: HTTP " + status;
    return std::unexpected(broker::BrokerError::http(std::move(*rejection)));
  }
  // A status below 400 can still refuse in its body. The request's own refusal function then
  // chooses the wording.
  if (const auto reason = refusal_reason(reply->body)) {
    return std::unexpected(broker::BrokerError::http(request.refusal(request, *reason)));
  }
  return {};
}

}  // namespace

// The destination is ignored. Without a trading account id, no request is sent and that error is
// returned as it stands.
broker::Result<void> DxTradeBroker::request_short_locate(const std::string& symbol, std::int64_t quantity,
                                                         const std::string& /*destination: not used by dxTrade*/) {
  const auto account_id = trading_account_id();
  if (!account_id) return std::unexpected(account_id.error());
  // The account id and symbol are query-encoded. The quantity is written as a plain decimal
  // integer, for example 100 as "quantity=100".
  return send_locate_request(
      m_session, {.word = "issue",
                  .url = url("/api/shortlocate/issue?accountId=" + encode_query_value(*account_id) +
                             "&symbol=" + encode_query_value(symbol) + "&quantity=" + std::to_string(quantity)),
                  .context = "Short locate for " + symbol,
                  .refusal = issue_refusal});
}

// The locate id goes out under the key "shortLocateOrderId", unlike decline, which uses
// "locateId".
broker::Result<void> DxTradeBroker::accept_short_locate(const std::string& locate_id) {
  const auto account_id = trading_account_id();
  if (!account_id) return std::unexpected(account_id.error());
  return send_locate_request(m_session,
                             {.word = "accept",
                              .url = url("/api/shortlocate/accept?accountId=" + encode_query_value(*account_id) +
                                         "&shortLocateOrderId=" + encode_query_value(locate_id)),
                              .context = "Short locate accept (" + locate_id + ")",
                              .refusal = answer_refusal});
}

// Same shape as accept, but the id's query key is "locateId".
broker::Result<void> DxTradeBroker::decline_short_locate(const std::string& locate_id) {
  const auto account_id = trading_account_id();
  if (!account_id) return std::unexpected(account_id.error());
  return send_locate_request(m_session,
                             {.word = "decline",
                              .url = url("/api/shortlocate/decline?accountId=" + encode_query_value(*account_id) +
                                         "&locateId=" + encode_query_value(locate_id)),
                              .context = "Short locate decline (" + locate_id + ")",
                              .refusal = answer_refusal});
}

}  // namespace kestrune::dxtrade
