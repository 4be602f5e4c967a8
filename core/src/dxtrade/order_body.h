#pragma once
// The JSON bodies of the order and position-close requests: compact, with the keys of every
// object in ascending byte order as the platform's web client sends them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::dxtrade {

// The order as place_order receives it.
struct OrderTicket {
  std::string symbol;
  std::string side;
  std::string order_type;
  double quantity = 0;
  std::optional<double> limit_price{};
  std::optional<double> stop_price{};
  std::string time_in_force{};
  std::optional<std::string> position_effect{};  // "OPENING" when none
  std::optional<std::string> instrument_id{};
};

// Positive and finite: anything else would change the order's direction or size on the way
// to the wire (a negative SELL quantity goes out as a buy).
bool is_order_quantity(double quantity);

// "LIMIT" and "STOP_LIMIT" orders carry the limit price, "STOP_MARKET" and "STOP_LIMIT" the
// stop price; other types carry neither, whatever prices are given.
bool carries_limit_price(std::string_view order_type);
bool carries_stop_price(std::string_view order_type);

// The instrument id as the leg's "instrumentId": an optional single "+" or "-", then ASCII
// digits only, within the signed 64-bit range; anything else gives none.
std::optional<std::int64_t> leg_instrument_id(std::string_view text);

// The order body. The quantity must satisfy is_order_quantity; it is negated for the side
// "SELL" exactly, and a whole value is written as an integer (saturating at the 64-bit
// limits). Prices are always reals; "additionalParameters" appears whenever a route is set.
std::string order_payload(const OrderTicket& ticket, std::string_view account_id,
                          const std::optional<std::string>& stock_route, std::string_view request_id);

// {"positionKey":{"accountId"?,"positionCode","symbol"},"requestId"}: no stored account
// leaves "accountId" out.
std::string close_position_payload(const std::optional<std::string>& account_id, std::string_view position_code,
                                   std::string_view symbol, std::string_view request_id);

}  // namespace kestrune::dxtrade
