// The decoders of SHORT_LOCATE_DESTINATIONS, SHORT_LOCATE_ORDER and the four locate update
// types: the server's two shapes of a locate, each turned into the shared request record.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxtrade/push/message_decoders.h"
#include "dxtrade/push/utc_text.h"
#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

namespace {

using model::field;
using model::Need;
using model::optional_of;
using model::read_f64;
using model::read_i64;
using model::read_text;
using model::ShortLocateStatus;

// The body of SHORT_LOCATE_DESTINATIONS; unlike the routes and settings bodies, its one field
// carries no Need::Required.
struct ShortLocateDestinationsBody {
  std::vector<std::string> destination_codes;
};

constexpr model::Field<ShortLocateDestinationsBody> destinations_fields[] = {
    field<&ShortLocateDestinationsBody::destination_codes, model::list_of<read_text>>("destinationCodes"),
};
constexpr model::RecordTable<ShortLocateDestinationsBody> destinations_table{"ShortLocateDestinationsBody",
                                                                             destinations_fields};

// One locate order. Absent members take their defaults, but null is the wrong kind for all
// of them except the reject reason.
struct ShortLocateOrderWire {
  std::int64_t order_id = 0;
  std::string account_id;
  std::string account_code;
  // Zero or less counts as unset, and request_from_order then stamps the decoding time instead.
  std::int64_t created_time = 0;
  std::string state;
  std::string symbol;
  std::int64_t requested_quantity = 0;
  // Only a positive offer quantity makes request_from_order attach a quote.
  std::int64_t offer_quantity = 0;
  std::int64_t filled_quantity = 0;
  double offer_price = 0.0;
  double fill_price = 0.0;
  double total_price = 0.0;
  std::string provider;
  // An instant in milliseconds since 1970, not a duration.
  std::int64_t expires_in = 0;
  std::optional<std::string> reject_reason;
};

// orderId is the only Need::Required field, and it also becomes the request's id text.
constexpr model::Field<ShortLocateOrderWire> order_fields[] = {
    field<&ShortLocateOrderWire::order_id, read_i64>("orderId", Need::Required),
    field<&ShortLocateOrderWire::account_id, read_text>("accountId"),
    field<&ShortLocateOrderWire::account_code, read_text>("accountCode"),
    field<&ShortLocateOrderWire::created_time, read_i64>("createdTime"),
    field<&ShortLocateOrderWire::state, read_text>("state"),
    field<&ShortLocateOrderWire::symbol, read_text>("symbol"),
    field<&ShortLocateOrderWire::requested_quantity, read_i64>("requestedQuantity"),
    field<&ShortLocateOrderWire::offer_quantity, read_i64>("offerQuantity"),
    field<&ShortLocateOrderWire::filled_quantity, read_i64>("filledQuantity"),
    field<&ShortLocateOrderWire::offer_price, read_f64>("offerPrice"),
    field<&ShortLocateOrderWire::fill_price, read_f64>("fillPrice"),
    field<&ShortLocateOrderWire::total_price, read_f64>("totalPrice"),
    field<&ShortLocateOrderWire::provider, read_text>("provider"),
    field<&ShortLocateOrderWire::expires_in, read_i64>("expiresIn"),
    field<&ShortLocateOrderWire::reject_reason, optional_of<read_text>>("rejectReason"),
};
constexpr model::RecordTable<ShortLocateOrderWire> order_table{"ShortLocateOrderWire", order_fields};

// One locate request as the update types send it; every member may be left out.
struct ShortLocateUpdateBody {
  // Either id or request_id names the request; request_from_update prefers id and drops the update
  // when both are absent.
  std::optional<std::string> id;
  std::optional<std::string> request_id;
  std::optional<std::string> symbol;
  // requested_quantity wins over quantity when both are sent.
  std::optional<std::int64_t> requested_quantity;
  std::optional<std::int64_t> quantity;
  std::optional<std::string> destination;
  std::optional<std::string> status;
  std::optional<std::int64_t> available_quantity;
  // rate_per_share wins over rate for the quote's rate.
  std::optional<double> rate;
  std::optional<double> rate_per_share;
  std::optional<double> total_cost;
  // The expiry as text is taken as sent and wins over expiration_time.
  std::optional<std::string> expires_at;
  // Milliseconds since 1970, formatted by locate_time_text when no text expiry is sent.
  std::optional<std::int64_t> expiration_time;
  std::optional<std::int64_t> created_time;
  std::optional<std::string> message;
};

// Every field goes through optional_of, so a missing member leaves its optional empty rather than
// failing the record.
constexpr model::Field<ShortLocateUpdateBody> update_fields[] = {
    field<&ShortLocateUpdateBody::id, optional_of<read_text>>("id"),
    field<&ShortLocateUpdateBody::request_id, optional_of<read_text>>("requestId"),
    field<&ShortLocateUpdateBody::symbol, optional_of<read_text>>("symbol"),
    field<&ShortLocateUpdateBody::requested_quantity, optional_of<read_i64>>("requestedQuantity"),
    field<&ShortLocateUpdateBody::quantity, optional_of<read_i64>>("quantity"),
    field<&ShortLocateUpdateBody::destination, optional_of<read_text>>("destination"),
    field<&ShortLocateUpdateBody::status, optional_of<read_text>>("status"),
    field<&ShortLocateUpdateBody::available_quantity, optional_of<read_i64>>("availableQuantity"),
    field<&ShortLocateUpdateBody::rate, optional_of<read_f64>>("rate"),
    field<&ShortLocateUpdateBody::rate_per_share, optional_of<read_f64>>("ratePerShare"),
    field<&ShortLocateUpdateBody::total_cost, optional_of<read_f64>>("totalCost"),
    field<&ShortLocateUpdateBody::expires_at, optional_of<read_text>>("expiresAt"),
    field<&ShortLocateUpdateBody::expiration_time, optional_of<read_i64>>("expirationTime"),
    field<&ShortLocateUpdateBody::created_time, optional_of<read_i64>>("createdTime"),
    field<&ShortLocateUpdateBody::message, optional_of<read_text>>("message"),
};
constexpr model::RecordTable<ShortLocateUpdateBody> update_table{"ShortLocateUpdateBody", update_fields};

// Pairs a server word with the status it means; status_of looks the pairs up.
struct StatusWord {
  std::string_view word;
  ShortLocateStatus status;
};

// Words of a locate order's "state"; any other word is still pending.
constexpr StatusWord order_states[] = {
    {"PRICE_INQUIRED", ShortLocateStatus::Pending},
    {"LOCATE_OFFER_RECEIVED", ShortLocateStatus::Quoted},
    {"LOCATE_OFFER_ACCEPTED", ShortLocateStatus::Accepted},
    {"LOCATE_FILLED", ShortLocateStatus::Accepted},
    {"REJECTED", ShortLocateStatus::Failed},
    {"EXPIRED", ShortLocateStatus::Expired},
};

// Words of an update's "status"; any other word is still pending.
constexpr StatusWord update_statuses[] = {
    {"PENDING", ShortLocateStatus::Pending},
    {"SUBMITTED", ShortLocateStatus::Pending},
    {"PROCESSING", ShortLocateStatus::Pending},
    {"QUOTED", ShortLocateStatus::Quoted},
    {"OFFER", ShortLocateStatus::Quoted},
    {"AVAILABLE", ShortLocateStatus::Quoted},
    {"ACCEPTED", ShortLocateStatus::Accepted},
    {"FILLED", ShortLocateStatus::Accepted},
    {"CONFIRMED", ShortLocateStatus::Accepted},
    {"DECLINED", ShortLocateStatus::Declined},
    {"REJECTED_BY_USER", ShortLocateStatus::Declined},
    {"EXPIRED", ShortLocateStatus::Expired},
    {"TIMEOUT", ShortLocateStatus::Expired},
    {"FAILED", ShortLocateStatus::Failed},
    {"REJECTED", ShortLocateStatus::Failed},
    {"ERROR", ShortLocateStatus::Failed},
};

// Scans the table in order with exact, case-sensitive comparison. "LOCATE_FILLED" in order_states
// gives Accepted, while "filled" or an empty word falls through to Pending.
template <std::size_t N>
ShortLocateStatus status_of(std::string_view word, const StatusWord (&table)[N]) {
  for (const StatusWord& entry : table) {
    if (entry.word == word) return entry.status;
  }
  return ShortLocateStatus::Pending;
}

// A locate time in milliseconds, split into seconds and nanoseconds by truncating division:
// a negative time with a fraction of a second gets a negative part that no instant has, so
// it has no text, while a whole negative second is a time before 1970.
std::string locate_time_text(std::int64_t milliseconds) {
  // The remainder truncates toward zero: -1500 gives -500 and so no text, while -2000 gives 0,
  // second -2 and no nanoseconds.
  const std::int64_t fraction = milliseconds % 1000;
  if (fraction < 0) return {};
  // 1234 ms becomes second 1 and 234,000,000 ns; a time that format_utc_secs cannot write becomes
  // an empty text.
  return format_utc_secs(milliseconds / 1000, static_cast<std::uint32_t>(fraction * 1'000'000)).value_or("");
}

// The time the server left out is the time of decoding.
std::string now_text(const MessageInput& input) {
  // The clock comes from the hooks, so the decoding time can be set from outside; duration_cast
  // truncates to whole milliseconds.
  const auto since_epoch = input.hooks.now().time_since_epoch();
  return locate_time_text(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

// The order is taken by value so its symbol and provider can be moved into the request.
model::ShortLocateRequest request_from_order(ShortLocateOrderWire order, const MessageInput& input) {
  std::optional<model::ShortLocateQuote> quote;
  // Offer price and total price are copied as sent; unlike quote_from_update, nothing recomputes
  // the cost here.
  if (order.offer_quantity > 0) {
    quote = model::ShortLocateQuote{
        .available_quantity = order.offer_quantity,
        .rate_per_share = order.offer_price,
        .total_cost = order.total_price,
        .expires_at = order.expires_in > 0 ? locate_time_text(order.expires_in) : std::string(),
    };
  }
  // The numeric orderId becomes the id text, so 42 gives "42". The state word is mapped through
  // order_states, and the creation time falls back to now_text.
  return model::ShortLocateRequest{
      .id = std::to_string(order.order_id),
      .symbol = std::move(order.symbol),
      .requested_quantity = order.requested_quantity,
      .destination = std::move(order.provider),
      .status = status_of(order.state, order_states),
      .quote = std::move(quote),
      .created_at = order.created_time > 0 ? locate_time_text(order.created_time) : now_text(input),
  };
}

// An offer is there when the update names a quantity or a rate; the cost and expiry alone
// make none.
std::optional<model::ShortLocateQuote> quote_from_update(ShortLocateUpdateBody& update,
                                                         std::int64_t requested_quantity) {
  if (!update.available_quantity && !update.rate && !update.rate_per_share) return std::nullopt;
  model::ShortLocateQuote quote;
  // With only rate 0.02 sent, the rate per share is 0.02; with neither rate sent, it is 0.0.
  quote.rate_per_share = update.rate_per_share.value_or(update.rate.value_or(0.0));
  // A quote with a rate but no quantity offers the whole requested quantity.
  quote.available_quantity = update.available_quantity.value_or(requested_quantity);
  // A missing cost is derived: 100 shares at 0.05 give 5.0.
  quote.total_cost = update.total_cost.value_or(static_cast<double>(quote.available_quantity) * quote.rate_per_share);
  // The text expiry is moved out of the update, which is why the update is taken by non-const
  // reference.
  if (update.expires_at) {
    quote.expires_at = std::move(*update.expires_at);
  } else if (update.expiration_time) {
    // Otherwise the milliseconds are formatted; with neither, the quote keeps its default expiry.
    quote.expires_at = locate_time_text(*update.expiration_time);
  }
  return quote;
}

// Nothing when the update names no request.
std::optional<model::ShortLocateRequest> request_from_update(ShortLocateUpdateBody update, const MessageInput& input) {
  // id wins over requestId; when only requestId is sent, it is used.
  auto id = update.id ? std::move(update.id) : std::move(update.request_id);
  // With neither named, the result is nothing, so the update becomes Unknown at dispatch.
  if (!id) return std::nullopt;
  // The quantity is requestedQuantity, else quantity, else 0; this also feeds the quote's quantity
  // fallback.
  const std::int64_t requested_quantity = update.requested_quantity.value_or(update.quantity.value_or(0));
  // The quote is built before the request so it can still read the update, which gives up its text
  // fields below.
  auto quote = quote_from_update(update, requested_quantity);
  // An absent symbol or destination becomes empty text, an absent status becomes Pending, and an
  // absent createdTime becomes the decoding time.
  return model::ShortLocateRequest{
      .id = std::move(*id),
      .symbol = std::move(update.symbol).value_or(""),
      .requested_quantity = requested_quantity,
      .destination = std::move(update.destination).value_or(""),
      .status = update.status ? status_of(*update.status, update_statuses) : ShortLocateStatus::Pending,
      .quote = std::move(quote),
      .created_at = update.created_time ? locate_time_text(*update.created_time) : now_text(input),
  };
}

}  // namespace

template <class Body>
std::optional<WsMessage> decode_short_locate_destinations(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  // Reads the destinations record at the body's depth; failure returns nothing.
  auto read = model::read_record(body, context, destinations_table);
  if (!read) return std::nullopt;
  return message::ShortLocateDestinations{std::move(read->destination_codes)};
}

template <class Body>
std::optional<WsMessage> decode_short_locate_orders(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  // The body is a list of locate order objects, each read with order_table.
  auto orders = model::list_of<model::record_rule<order_table>>(body, context);
  if (!orders) return std::nullopt;
  std::vector<model::ShortLocateRequest> requests;
  requests.reserve(orders->size());
  // Each order is moved into request_from_order, which takes it by value.
  for (auto& order : *orders) requests.push_back(request_from_order(std::move(order), input));
  return message::ShortLocateOrders{std::move(requests)};
}

template <class Body>
std::optional<WsMessage> decode_short_locate_update(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  // This decoder can fail two ways: the body does not read, or it names no request id. Both give
  // nothing.
  auto update = model::read_record(body, context, update_table);
  if (!update) return std::nullopt;
  auto request = request_from_update(std::move(*update), input);
  if (!request) return std::nullopt;
  return message::ShortLocateUpdate{std::move(*request)};
}

// Both body kinds are instantiated here, matching the dispatch table's entries.
template std::optional<WsMessage> decode_short_locate_destinations(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_short_locate_destinations(model::DocValue&, const MessageInput&);
template std::optional<WsMessage> decode_short_locate_orders(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_short_locate_orders(model::DocValue&, const MessageInput&);
template std::optional<WsMessage> decode_short_locate_update(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_short_locate_update(model::DocValue&, const MessageInput&);

}  // namespace kestrune::dxtrade::push
