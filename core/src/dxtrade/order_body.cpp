/*
 * Builds the compact JSON bodies for placing an order and closing a position, and holds the checks
 * those bodies rely on. order_payload writes the account, an optional routing object, a single leg
 * from write_leg, the prices only for order types that carry them, then side, type, the signed
 * quantity from write_quantity, the request id and the time in force. An instrument id that
 * leg_instrument_id cannot read is left out of the leg rather than failing the body. The callers
 * must check quantities and prices first, since these writers never refuse.
 */
#include "dxtrade/order_body.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "text/json_writer.h"

namespace kestrune::dxtrade {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// 2^63 is exact as a double. 1e19 gives INT64_MAX and -1e19 gives INT64_MIN, while -2^63 itself is
// in range and is cast. Other values convert by truncation, and they are whole when write_quantity
// calls this.
std::int64_t saturating_i64(double value) {
  constexpr double two_to_63 = 9223372036854775808.0;
  if (value >= two_to_63) return std::numeric_limits<std::int64_t>::max();
  if (value < -two_to_63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

void write_quantity(text::JsonWriter& out, std::string_view side, double quantity) {
  // Only the exact text "SELL" negates; "sell" or "SELL_SHORT" keep the positive sign. A SELL of
  // 100 goes out as -100.
  const double value = side == "SELL" ? -quantity : quantity;
  // 100.0 is written as the integer 100 and 2.5 as the real 2.5. An infinity would also pass this
  // test and saturate, which is why callers check is_order_quantity first.
  if (value == std::floor(value)) {
    out.integer(saturating_i64(value));
  } else {
    out.real(value);
  }
}

void write_leg(text::JsonWriter& out, const OrderTicket& ticket) {
  out.begin_object();
  // With no id given, or an id that does not read as a number, the leg has no "instrumentId" key
  // at all.
  if (ticket.instrument_id) {
    if (const auto id = leg_instrument_id(*ticket.instrument_id)) out.key("instrumentId").integer(*id);
  }
  out.key("positionEffect").string(ticket.position_effect.value_or("OPENING"));
  // A single-leg order, so the leg's ratio is always 1.
  out.key("ratioQuantity").integer(std::int64_t{1});
  out.key("symbol").string(ticket.symbol);
  out.end_object();
}

}  // namespace

bool is_order_quantity(double quantity) { return std::isfinite(quantity) && quantity > 0; }

bool carries_limit_price(std::string_view order_type) { return order_type == "LIMIT" || order_type == "STOP_LIMIT"; }

bool carries_stop_price(std::string_view order_type) {
  return order_type == "STOP_MARKET" || order_type == "STOP_LIMIT";
}

std::optional<std::int64_t> leg_instrument_id(std::string_view text) {
  // Only one sign is allowed: "+42" becomes "42", while "+-42" or a lone "+" fail the digit checks
  // below.
  const bool signed_text = !text.empty() && (text.front() == '+' || text.front() == '-');
  const std::string_view digits = signed_text ? text.substr(1) : text;
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  // from_chars reads a leading "-" itself but not a "+".
  const std::string_view number = text.front() == '-' ? text : digits;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Out-of-range digits fail here: "9223372036854775808" is too large, while
  // "-9223372036854775808" still fits.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::string order_payload(const OrderTicket& ticket, std::string_view account_id,
                          const std::optional<std::string>& stock_route, std::string_view request_id) {
  std::string payload;
  text::JsonWriter out(payload);
  out.begin_object();
  out.key("accountId").string(account_id);
  // An empty route string still produces the "additionalParameters" object.
  if (stock_route) {
    out.key("additionalParameters").begin_object().key("DXBRO_ROUTING").string(*stock_route).end_object();
  }
  out.key("legs").begin_array();
  write_leg(out, ticket);
  out.end_array();
  // A MARKET order that was given a limit price leaves it out, and so does a LIMIT order given
  // none.
  if (carries_limit_price(ticket.order_type) && ticket.limit_price) out.key("limitPrice").real(*ticket.limit_price);
  out.key("orderSide").string(ticket.side);
  out.key("orderType").string(ticket.order_type);
  out.key("quantity");
  write_quantity(out, ticket.side, ticket.quantity);
  out.key("requestId").string(request_id);
  if (carries_stop_price(ticket.order_type) && ticket.stop_price) out.key("stopPrice").real(*ticket.stop_price);
  out.key("timeInForce").string(ticket.time_in_force);
  out.end_object();
  return payload;
}

std::string close_position_payload(const std::optional<std::string>& account_id, std::string_view position_code,
                                   std::string_view symbol, std::string_view request_id) {
  std::string payload;
  text::JsonWriter out(payload);
  out.begin_object().key("positionKey").begin_object();
  // The position key's fields stay in ascending order, whether or not "accountId" is present.
  if (account_id) out.key("accountId").string(*account_id);
  out.key("positionCode").string(position_code);
  out.key("symbol").string(symbol);
  out.end_object();
  out.key("requestId").string(request_id);
  out.end_object();
  return payload;
}

}  // namespace kestrune::dxtrade
