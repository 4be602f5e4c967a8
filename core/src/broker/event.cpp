/*
 * Renders any BrokerEvent as debug text by visiting the variant with a printer that has one
 * overload per alternative. Events with several named fields print as a named record through
 * DebugRecord. Events that wrap a single value print as a named tuple through append_debug_tuple.
 * Heartbeat, which carries nothing, prints its bare name. Every overload appends to the same
 * string, which the caller owns.
 */
#include "broker/event.h"

#include "text/debug_text.h"

namespace kestrune::broker {
namespace {

using text::append_debug_tuple;
using text::DebugRecord;

// Holds a reference to the output string, so each overload appends in place; event_debug_text
// keeps the string and the printer in one call, so the reference never dangles.
struct DebugPrinter {
  std::string& out;

  void operator()(const event::Accounts& e) const {
    DebugRecord(out, "Accounts")
        .field("current_account", e.current_account)
        .field("available_accounts", e.available_accounts)
        .finish();
  }
  void operator()(const event::AccountSwitched& e) const {
    DebugRecord(out, "AccountSwitched").field("account_id", e.account_id).finish();
  }
  void operator()(const event::AccountMetrics& e) const {
    DebugRecord(out, "AccountMetrics").field("account_id", e.account_id).field("metrics", e.metrics).finish();
  }
  void operator()(const event::Orders& e) const {
    DebugRecord(out, "Orders").field("account_id", e.account_id).field("orders", e.orders).finish();
  }
  // Lists every Execution field in declaration order, the optional contract included.
  void operator()(const event::Execution& e) const {
    DebugRecord(out, "Execution")
        .field("account_id", e.account_id)
        .field("order_chain_id", e.order_chain_id)
        .field("symbol", e.symbol)
        .field("side", e.side)
        .field("cumulative_quantity", e.cumulative_quantity)
        .field("execution_id", e.execution_id)
        .field("time", e.time)
        .field("contract", e.contract)
        .finish();
  }
  void operator()(const event::Positions& e) const {
    DebugRecord(out, "Positions").field("account_id", e.account_id).field("positions", e.positions).finish();
  }
  // A single-payload event prints as a tuple named after the event, holding its one value with no
  // field name.
  void operator()(const event::Instruments& e) const { append_debug_tuple(out, "Instruments", e.instruments); }
  void operator()(const event::PriceUpdate& e) const { append_debug_tuple(out, "PriceUpdate", e.quote); }
  void operator()(const event::ShortLocateDestinations& e) const {
    append_debug_tuple(out, "ShortLocateDestinations", e.destinations);
  }
  void operator()(const event::ShortLocateUpdate& e) const {
    append_debug_tuple(out, "ShortLocateUpdate", e.request);
  }
  void operator()(const event::OrderRejection& e) const {
    DebugRecord(out, "OrderRejection")
        .field("order_code", e.order_code)
        .field("symbol", e.symbol)
        .field("reason", e.reason)
        .finish();
  }
  void operator()(const event::DepthUpdate& e) const {
    DebugRecord(out, "DepthUpdate").field("symbol", e.symbol).field("bids", e.bids).field("asks", e.asks).finish();
  }
  void operator()(const event::Trade& e) const {
    DebugRecord(out, "Trade")
        .field("symbol", e.symbol)
        .field("time_ms", e.time_ms)
        .field("price", e.price)
        .field("size", e.size)
        .field("exchange", e.exchange)
        .finish();
  }
  void operator()(const event::DefaultRoutes& e) const { append_debug_tuple(out, "DefaultRoutes", e.routes); }
  void operator()(const event::UserSettings& e) const { append_debug_tuple(out, "UserSettings", e.settings); }
  // Heartbeat has no fields, so its name is appended directly, with no record or tuple around it.
  void operator()(const event::Heartbeat&) const { out += "Heartbeat"; }
};

}  // namespace

std::string event_debug_text(const BrokerEvent& event) {
  std::string out;
  // std::visit calls the overload for the alternative the variant holds; an alternative added to
  // BrokerEvent without an overload here makes this line fail to compile.
  std::visit(DebugPrinter{out}, event);
  return out;
}

}  // namespace kestrune::broker
