// The decoders of QUOTE, TRADE and SUMMARY: lists of price records whose fields are all
// optional, turned into the quotes that the state merges field by field.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxtrade/push/message_decoders.h"
#include "dxtrade/push/nan_float.h"
#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

namespace {

using model::field;
using model::optional_of;
using model::read_f64;
using model::read_i64;
using model::read_text;

// A QUOTE record; every field is optional, so an absent one stays empty in the quote.
struct QuoteWire {
  std::optional<std::string> symbol;
  std::optional<double> bid;
  std::optional<double> ask;
  std::optional<double> mark_price;
  std::optional<std::int64_t> date;
};

// A value that is present must still be of its kind (text for the symbol, numbers for the prices,
// an integer for the date) or the whole body fails.
constexpr model::Field<QuoteWire> quote_fields[] = {
    field<&QuoteWire::symbol, optional_of<read_text>>("symbol"),
    field<&QuoteWire::bid, optional_of<read_f64>>("bid"),
    field<&QuoteWire::ask, optional_of<read_f64>>("ask"),
    field<&QuoteWire::mark_price, optional_of<read_f64>>("markPrice"),
    field<&QuoteWire::date, optional_of<read_i64>>("date"),
};
constexpr model::RecordTable<QuoteWire> quote_table{"QuoteWire", quote_fields};

// A TRADE record; its last price, time and volume fill the quote, while bid and ask are left
// empty.
struct TradeWire {
  std::optional<std::string> symbol;
  std::optional<double> last;
  std::optional<std::int64_t> volume;
  // Read so that a value of the wrong kind fails the message, then dropped.
  std::optional<std::int64_t> quantity;
  std::optional<std::int64_t> time;
  // Read like quantity, only to check its kind, and not carried into the quote.
  std::optional<std::int64_t> last_direction;
};

constexpr model::Field<TradeWire> trade_fields[] = {
    field<&TradeWire::symbol, optional_of<read_text>>("symbol"),
    field<&TradeWire::last, optional_of<read_f64>>("last"),
    field<&TradeWire::volume, optional_of<read_i64>>("volume"),
    field<&TradeWire::quantity, optional_of<read_i64>>("quantity"),
    field<&TradeWire::time, optional_of<read_i64>>("time"),
    field<&TradeWire::last_direction, optional_of<read_i64>>("lastDirection"),
};
constexpr model::RecordTable<TradeWire> trade_table{"TradeWire", trade_fields};

// The day's figures; read only to validate the body, since none of them reaches a quote.
struct SummaryWire {
  std::optional<std::string> symbol;
  std::optional<double> day_high;
  std::optional<double> day_low;
  std::optional<double> day_open;
  std::optional<double> day_close_price;
  std::optional<double> prev_day_close;
  std::optional<std::int64_t> open_interest;
  std::optional<std::int64_t> quantity;
};

// The five day prices go through deserialize_nan_float rather than read_f64, unlike every other
// number in this file.
constexpr model::Field<SummaryWire> summary_fields[] = {
    field<&SummaryWire::symbol, optional_of<read_text>>("symbol"),
    field<&SummaryWire::day_high, deserialize_nan_float>("dayHigh"),
    field<&SummaryWire::day_low, deserialize_nan_float>("dayLow"),
    field<&SummaryWire::day_open, deserialize_nan_float>("dayOpen"),
    field<&SummaryWire::day_close_price, deserialize_nan_float>("dayClosePrice"),
    field<&SummaryWire::prev_day_close, deserialize_nan_float>("prevDayClose"),
    field<&SummaryWire::open_interest, optional_of<read_i64>>("openInterest"),
    field<&SummaryWire::quantity, optional_of<read_i64>>("quantity"),
};
constexpr model::RecordTable<SummaryWire> summary_table{"SummaryWire", summary_fields};

// The body as a list of records, each with a symbol made into a quote; records without a
// symbol are dropped (an empty symbol counts as one).
template <const auto& Table, class Body, class ToQuote>
std::optional<std::vector<model::PriceQuote>> read_quotes(Body& body, const MessageInput& input, ToQuote to_quote) {
  auto context = input.read_context();
  // record_rule reads each element through the table given as the template argument; one bad
  // record fails the list and so the message.
  auto records = model::list_of<model::record_rule<Table>>(body, context);
  if (!records) return std::nullopt;
  std::vector<model::PriceQuote> quotes;
  // Reserves room for every record, though records without a symbol are skipped.
  quotes.reserve(records->size());
  for (auto& record : *records) {
    // Only a record with a symbol reaches to_quote, so to_quote can take the symbol without a
    // check. For example, [{"symbol":"A","bid":1},{"bid":2}] gives one quote, for A.
    if (record.symbol) quotes.push_back(to_quote(std::move(record)));
  }
  return quotes;
}

}  // namespace

template <class Body>
std::optional<WsMessage> decode_quotes(Body& body, const MessageInput& input) {
  auto quotes = read_quotes<quote_table>(body, input, [](QuoteWire wire) {
    // The mark price becomes the quote's last price and the date its timestamp; a QUOTE gives no
    // volume.
    return model::PriceQuote{.symbol = std::move(*wire.symbol),
                             .bid = wire.bid,
                             .ask = wire.ask,
                             .last = wire.mark_price,
                             .timestamp = wire.date,
                             .volume = std::nullopt};
  });
  if (!quotes) return std::nullopt;
  return message::Quotes{std::move(*quotes)};
}

template <class Body>
std::optional<WsMessage> decode_trades(Body& body, const MessageInput& input) {
  auto quotes = read_quotes<trade_table>(body, input, [](TradeWire wire) {
    return model::PriceQuote{.symbol = std::move(*wire.symbol),
                             .bid = std::nullopt,
                             .ask = std::nullopt,
                             .last = wire.last,
                             .timestamp = wire.time,
                             .volume = wire.volume};
  });
  if (!quotes) return std::nullopt;
  return message::Trades{std::move(*quotes)};
}

template <class Body>
std::optional<WsMessage> decode_summaries(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  // The message is empty whenever the list reads, and a list that fails to read gives no message.
  if (!model::list_of<model::record_rule<summary_table>>(body, context)) return std::nullopt;
  return message::Summaries{};
}

// As in the other decoder files, the templates live only here, so both body forms are instantiated
// explicitly.
template std::optional<WsMessage> decode_quotes(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_quotes(model::DocValue&, const MessageInput&);
template std::optional<WsMessage> decode_trades(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_trades(model::DocValue&, const MessageInput&);
template std::optional<WsMessage> decode_summaries(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_summaries(model::DocValue&, const MessageInput&);

}  // namespace kestrune::dxtrade::push
