#pragma once
// Push messages to broker events.
#include <optional>
#include <vector>

#include "broker/event.h"
#include "dxtrade/push/ladder_wire.h"
#include "dxtrade/push/time_and_sale_wire.h"
#include "dxtrade/push/ws_message.h"
#include "model/price_quote.h"

namespace kestrune::dxtrade::push {

// The events one message stands for, in order; none for Unknown, Summaries and empty lists.
// The single-value kinds (accounts, metrics, orders, positions, instruments, destinations,
// a locate update, routes, settings) give exactly one event, even for an empty list or map.
std::vector<broker::BrokerEvent> ws_message_to_events(WsMessage message);

// One PriceUpdate per quote, in order.
std::vector<broker::BrokerEvent> price_updates_from_quotes(std::vector<model::PriceQuote> quotes);

// The book's depth when its model is exactly "ORDER"; nothing for any other model.
std::optional<broker::event::DepthUpdate> depth_update_from_ladder(LadderBookWire book);

// One Trade per print of the symbol, in order; an absent exchange code gives "".
std::vector<broker::event::Trade> trades_from_time_and_sales(TimeAndSaleSymbolWire symbol);

}  // namespace kestrune::dxtrade::push
