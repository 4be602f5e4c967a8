// Placing an order (a pre-check, then the order), cancelling one, and closing a position.
#include <cmath>

#include "dxtrade/dxtrade_broker.h"
#include "dxtrade/order_body.h"
#include "dxtrade/pre_check_line.h"
#include "dxtrade/query_text.h"
#include "dxtrade/random_uuid.h"
#include "dxtrade/request_id.h"
#include "log/stderr_line.h"
#include "text/debug_text.h"
#include "text/real_format.h"

namespace kestrune::dxtrade {
namespace {

// Status 400 or more: "{rejection}: HTTP {status} {body}"; any other reply: its body.
broker::Result<std::string> reply_body_or_rejection(broker::Result<HttpReply> reply, std::string_view rejection) {
  // A request with no reply passes its error through unchanged.
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (is_error_status(reply->status)) {
    // The body is appended raw, for example "Order rejected: HTTP 400 {\"message\":...}".
    return std::unexpected(broker::BrokerError::http(std::string(rejection) + ": HTTP " +
                                                     std::to_string(reply->status) + " " + reply->body));
  }
  // A success hands back the raw body for the caller to read.
  return std::move(reply->body);
}

// A price the body carries must be finite: NaN or an infinity would go out as null.
std::optional<std::string> unsendable_price(const OrderTicket& ticket) {
  // Only prices the order type will write are checked, so an infinite limit price on a MARKET
  // order passes because it is never sent.
  if (carries_limit_price(ticket.order_type) && ticket.limit_price && !std::isfinite(*ticket.limit_price)) {
    return "Order limit price must be a finite number, got " + text::real_plain(*ticket.limit_price);
  }
  if (carries_stop_price(ticket.order_type) && ticket.stop_price && !std::isfinite(*ticket.stop_price)) {
    return "Order stop price must be a finite number, got " + text::real_plain(*ticket.stop_price);
  }
  return std::nullopt;
}

}  // namespace

// Quantity, prices, account and random id are all checked before any request, so a failed check
// sends nothing to the server.
broker::Result<std::string> DxTradeBroker::place_order(
    const std::string& symbol, const std::string& side, const std::string& order_type, double quantity,
    std::optional<double> limit_price, std::optional<double> stop_price, const std::string& time_in_force,
    const std::optional<std::string>& position_effect, const std::optional<std::string>& instrument_id) {
  // 0, -5, NaN and infinities are refused here. An infinity would otherwise saturate to the 64-bit
  // limit in the body.
  if (!is_order_quantity(quantity)) {
    return std::unexpected(
        broker::BrokerError::http("Order quantity must be a positive number, got " + text::real_plain(quantity)));
  }
  const OrderTicket ticket{
      .symbol = symbol,
      .side = side,
      .order_type = order_type,
      .quantity = quantity,
      .limit_price = limit_price,
      .stop_price = stop_price,
      .time_in_force = time_in_force,
      .position_effect = position_effect,
      .instrument_id = instrument_id,
  };
  if (auto refusal = unsendable_price(ticket)) return std::unexpected(broker::BrokerError::http(std::move(*refusal)));
  const auto account_id = trading_account_id();
  if (!account_id) return std::unexpected(account_id.error());
  // A fresh v4 UUID and the session's tracking id form the request id. The pre-check and the order
  // reuse this one payload, so both carry the same request id.
  const auto number_source = random_uuid_v4();
  if (!number_source) return std::unexpected(number_source.error());
  const std::string payload =
      order_payload(ticket, *account_id, m_stock_route, request_id(*number_source, m_session.tracking_id));
  log::write_stderr_line("[order] payload: " + payload);

  const std::string pre_check_url = url("/api/prospectiveMetrics/orders/single");
  log::write_stderr_line("[order] POST " + pre_check_url + " (pre-check)");
  // The pre-check is only logged. A missing reply or an error status does not stop the order.
  if (const auto pre_check = m_session.request(HttpMethod::Post, pre_check_url, payload)) {
    log::write_stderr_line(pre_check_line(pre_check->status, pre_check->body));
  } else {
    log::write_stderr_line("[order] pre-check failed (continuing): " + text::line_safe(pre_check.error().detail()));
  }

  const std::string order_url = url("/api/orders/single");
  log::write_stderr_line("[order] POST " + order_url + " (order)");
  // The order goes out with exactly the payload the pre-check saw.
  return reply_body_or_rejection(m_session.request(HttpMethod::Post, order_url, payload), "Order rejected");
}

broker::Result<std::string> DxTradeBroker::cancel_order(const std::string& account_id, const std::string& order_id) {
  // The given account id is checked first, and nothing is sent if it fails. The cancel's
  // parameters all ride in the DELETE's query string.
  if (auto checked = check_account_id(account_id); !checked) return std::unexpected(std::move(checked.error()));
  const std::string cancel_url = url("/api/orders/cancel?accountId=" + encode_query_value(account_id) +
                                     "&orderChainId=" + encode_query_value(order_id));
  return reply_body_or_rejection(m_session.request(HttpMethod::Delete, cancel_url, {}), "Cancel rejected");
}

broker::Result<std::string> DxTradeBroker::close_position(const std::string& position_code, const std::string& symbol) {
  // The stored account id is used without a check; when none is stored, the payload leaves
  // "accountId" out.
  const std::optional<std::string> account_id = m_account_id->get();
  const auto number_source = random_uuid_v4();
  if (!number_source) return std::unexpected(number_source.error());
  // A second UUID's text takes the place of the tracking id in the request id.
  const auto suffix = random_uuid_v4();
  if (!suffix) return std::unexpected(suffix.error());
  const std::string payload =
      close_position_payload(account_id, position_code, symbol, request_id(*number_source, uuid_text(*suffix)));
  return reply_body_or_rejection(m_session.request(HttpMethod::Post, url("/api/positions/close"), payload),
                                 "Close rejected");
}

}  // namespace kestrune::dxtrade
