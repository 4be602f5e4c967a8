// The decoder of ORDERS: orders as read, with the fields the server leaves out filled in
// from what it does send.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dxtrade/push/message_decoders.h"
#include "dxtrade/push/utc_text.h"
#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

namespace {

// The key of the first member in byte order (the tree keeps its members sorted that way).
std::optional<std::string> first_instrument_key(const std::optional<nlohmann::json>& instruments) {
  if (!instruments || !instruments->is_object() || instruments->empty()) return std::nullopt;
  return instruments->items().begin().key();
}

// Each field only when the order lacks it, in this order.
void fill_missing_fields(model::Order& order, std::string_view account_text) {
  if (!order.account && !account_text.empty()) order.account = std::string(account_text);
  if (!order.instrument) order.instrument = first_instrument_key(order.instruments);
  if (!order.side && order.quantity) order.side = *order.quantity < 0 ? "SELL" : "BUY";
  if (!order.tif) order.tif = order.time_in_force;
  if (!order.issue_time && order.created_time) order.issue_time = format_utc_millis(*order.created_time);
  if (!order.transaction_time) {
    if (const auto time = order.last_fill_time ? order.last_fill_time : order.modified_time) {
      order.transaction_time = format_utc_millis(*time);
    }
  }
}

}  // namespace

template <class Body>
std::optional<WsMessage> decode_orders(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  auto read = model::list_of<model::read_as<model::Order>>(body, context);
  if (!read) return std::nullopt;
  for (auto& order : *read) fill_missing_fields(order, input.account_text);
  return message::Orders{std::string(input.account_text), std::move(*read)};
}

template std::optional<WsMessage> decode_orders(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_orders(model::DocValue&, const MessageInput&);

}  // namespace kestrune::dxtrade::push
