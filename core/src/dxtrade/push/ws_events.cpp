/*
 * Turns decoded push messages into broker events by visiting the WsMessage variant with ToEvents,
 * which has one overload per kind. Kinds that already are a broker event are wrapped as a single
 * event. The other kinds go through the public helpers below, which move quotes, ladder books and
 * time-and-sale prints into PriceUpdate, DepthUpdate and Trade values. The message is taken by
 * value and its contents are moved out.
 */
#include "dxtrade/push/ws_events.h"

#include <type_traits>
#include <utility>

#include "dxtrade/push/dxtrade_account.h"

namespace kestrune::dxtrade::push {

namespace {

using broker::BrokerEvent;
namespace event = broker::event;

// Converts each level to a DepthLevel carrying its per-exchange sizes, keeping the order of levels
// and of exchanges; the input is consumed.
std::vector<broker::DepthLevel> depth_levels(std::vector<LadderLevelWire> levels) {
  std::vector<broker::DepthLevel> converted;
  converted.reserve(levels.size());
  for (auto& level : levels) {
    std::vector<broker::ExchangeSize> exchanges;
    exchanges.reserve(level.market_maker_t_os.size());
    for (auto& entry : level.market_maker_t_os) exchanges.emplace_back(std::move(entry.exchange_code), entry.size);
    converted.emplace_back(level.price, level.size, std::move(exchanges));
  }
  return converted;
}

// Moves each element in after what the list already holds, so several batches can be appended in
// order.
template <class Event>
void append_events(std::vector<BrokerEvent>& events, std::vector<Event> more) {
  for (auto& one : more) events.emplace_back(std::move(one));
}

struct ToEvents {
  // The kinds that are already the event they stand for.
  template <class Event>
    requires std::is_constructible_v<BrokerEvent, Event>
  std::vector<BrokerEvent> operator()(Event m) const {
    return one(std::move(m));
  }
  std::vector<BrokerEvent> operator()(message::Accounts m) const {
    event::Accounts accounts;
    // The current account is converted only when present. Every available account is converted in
    // order.
    if (m.body.current_account) accounts.current_account = account_from_wire(std::move(*m.body.current_account));
    accounts.available_accounts.reserve(m.body.available_accounts.size());
    for (auto& account : m.body.available_accounts) {
      accounts.available_accounts.push_back(account_from_wire(std::move(account)));
    }
    return one(std::move(accounts));
  }
  // Quotes, Trades and Summaries all carry quote lists and share the same conversion.
  std::vector<BrokerEvent> operator()(message::Quotes m) const { return price_updates_from_quotes(std::move(m.quotes)); }
  std::vector<BrokerEvent> operator()(message::Trades m) const { return price_updates_from_quotes(std::move(m.quotes)); }
  std::vector<BrokerEvent> operator()(message::Summaries m) const {
    return price_updates_from_quotes(std::move(m.quotes));
  }
  std::vector<BrokerEvent> operator()(message::ShortLocateOrders m) const {
    std::vector<BrokerEvent> events;
    events.reserve(m.requests.size());
    // Gives one ShortLocateUpdate per request rather than one event for the whole list.
    for (auto& request : m.requests) events.emplace_back(event::ShortLocateUpdate{std::move(request)});
    return events;
  }
  std::vector<BrokerEvent> operator()(message::Ladder m) const {
    std::vector<BrokerEvent> events;
    for (auto& book : m.books) {
      // Books that give no depth are dropped, so a message can yield fewer events than it has
      // books, or none at all.
      if (auto depth = depth_update_from_ladder(std::move(book))) events.emplace_back(std::move(*depth));
    }
    return events;
  }
  std::vector<BrokerEvent> operator()(message::TimeAndSale m) const {
    std::vector<BrokerEvent> events;
    // Trades of all symbols go into one list, symbol after symbol, with each symbol's prints in
    // their own order.
    for (auto& symbol : m.symbols) append_events(events, trades_from_time_and_sales(std::move(symbol)));
    return events;
  }
  std::vector<BrokerEvent> operator()(message::OrderRejectReasons m) const {
    std::vector<BrokerEvent> events;
    // Each OrderRejection becomes its own event.
    append_events(events, std::move(m.rejections));
    return events;
  }
  std::vector<BrokerEvent> operator()(message::Unknown) const { return {}; }

  // Used by the single-event overloads so that each returns a list of exactly one.
  static std::vector<BrokerEvent> one(BrokerEvent event) {
    std::vector<BrokerEvent> events;
    events.push_back(std::move(event));
    return events;
  }
};

}  // namespace

std::vector<BrokerEvent> ws_message_to_events(WsMessage message) { return std::visit(ToEvents{}, std::move(message)); }

std::vector<BrokerEvent> price_updates_from_quotes(std::vector<model::PriceQuote> quotes) {
  std::vector<BrokerEvent> events;
  events.reserve(quotes.size());
  for (auto& quote : quotes) events.emplace_back(event::PriceUpdate{std::move(quote)});
  return events;
}

std::optional<event::DepthUpdate> depth_update_from_ladder(LadderBookWire book) {
  // The comparison is exact, so "order" or a padded text does not match.
  if (book.order_book_symbol.model_filter != "ORDER") return std::nullopt;
  return event::DepthUpdate{std::move(book.order_book_symbol.symbol), depth_levels(std::move(book.bids)),
                            depth_levels(std::move(book.asks))};
}

std::vector<event::Trade> trades_from_time_and_sales(TimeAndSaleSymbolWire symbol) {
  std::vector<event::Trade> trades;
  trades.reserve(symbol.list.size());
  for (auto& entry : symbol.list) {
    // The symbol text is copied into every trade of the symbol, while each exchange code is moved
    // out of its entry.
    trades.push_back(event::Trade{symbol.symbol, entry.time, entry.price, entry.size,
                                  std::move(entry.exchange_code).value_or("")});
  }
  return trades;
}

}  // namespace kestrune::dxtrade::push
