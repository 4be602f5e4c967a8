#pragma once
// One decoded push message: the typed content of one envelope, its kind chosen by the
// envelope's type text. Messages are plain values, consumed when turned into events.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "broker/event.h"
#include "dxtrade/push/dxtrade_account.h"
#include "dxtrade/push/ladder_wire.h"
#include "dxtrade/push/time_and_sale_wire.h"
#include "model/account.h"
#include "model/instrument.h"
#include "model/order.h"
#include "model/position.h"
#include "model/price_quote.h"
#include "model/short_locate.h"

namespace kestrune::dxtrade::push {

namespace message {

// Kinds whose content is exactly the event they stand for are that event type.
struct Accounts {
  AccountsBody body;
  friend bool operator==(const Accounts&, const Accounts&) = default;
};
using AccountSwitched = broker::event::AccountSwitched;
using AccountMetrics = broker::event::AccountMetrics;
using Orders = broker::event::Orders;
using Positions = broker::event::Positions;
using Instruments = broker::event::Instruments;
struct Quotes {
  std::vector<model::PriceQuote> quotes;
  friend bool operator==(const Quotes&, const Quotes&) = default;
};
struct Trades {
  std::vector<model::PriceQuote> quotes;
  friend bool operator==(const Trades&, const Trades&) = default;
};
// Day summaries are only validated: the list is always empty.
struct Summaries {
  std::vector<model::PriceQuote> quotes;
  friend bool operator==(const Summaries&, const Summaries&) = default;
};
using ShortLocateDestinations = broker::event::ShortLocateDestinations;
using ShortLocateUpdate = broker::event::ShortLocateUpdate;
struct ShortLocateOrders {
  std::vector<model::ShortLocateRequest> requests;
  friend bool operator==(const ShortLocateOrders&, const ShortLocateOrders&) = default;
};
using DefaultRoutes = broker::event::DefaultRoutes;
using UserSettings = broker::event::UserSettings;
struct Ladder {
  std::vector<LadderBookWire> books;
  friend bool operator==(const Ladder&, const Ladder&) = default;
};
struct TimeAndSale {
  std::vector<TimeAndSaleSymbolWire> symbols;
  friend bool operator==(const TimeAndSale&, const TimeAndSale&) = default;
};
// The rejected orders of a trade-log MESSAGE; never empty.
struct OrderRejectReasons {
  std::vector<broker::event::OrderRejection> rejections;
  friend bool operator==(const OrderRejectReasons&, const OrderRejectReasons&) = default;
};
// A type the dispatch does not know, or a body that did not read: kept as received.
struct Unknown {
  std::string msg_type;
  nlohmann::json raw;
  friend bool operator==(const Unknown&, const Unknown&) = default;
};

}  // namespace message

using WsMessage = std::variant<message::Accounts, message::AccountSwitched, message::AccountMetrics, message::Orders,
                               message::Positions, message::Instruments, message::Quotes, message::Trades,
                               message::Summaries, message::ShortLocateDestinations, message::ShortLocateUpdate,
                               message::ShortLocateOrders, message::DefaultRoutes, message::UserSettings,
                               message::Ladder, message::TimeAndSale, message::OrderRejectReasons, message::Unknown>;

// The name a message is counted under: its kind ("Orders"), or for Unknown the type text
// as the server sent it.
std::string_view message_label(const WsMessage& message);

}  // namespace kestrune::dxtrade::push
