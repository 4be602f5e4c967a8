/*
 * Turns the market's orders, positions, metrics, quotes, locates and symbols into JSON bodies with
 * the platform's field names, and wraps a push body in a typed envelope with the Atmosphere length
 * prefix. The builders read only what they are given and keep no state of their own. Totals and
 * metrics go through to_cents, so they come out rounded to whole cents, while quantities, average
 * prices and per-share rates are passed on as they stand.
 */
#include "demo_market/market_wire.h"

#include <cmath>

#include "fake_dxtrade/push_script.h"

namespace kestrune::demo_market {
namespace {

using nlohmann::json;

// The flag is sent as the text "true" or "false", not as a JSON boolean.
json borrow_fields(const DemoSymbol& symbol) {
  return {{"VISION_EASY_TO_BORROW", symbol.easy_to_borrow ? "true" : "false"}};
}

// A filled order reports its whole size as filled, a working one reports it as remaining, and a
// cancelled one reports zero for both; the order and its single leg carry the same figures.
json order_json(const DemoOrder& order) {
  const bool filled = order.status == "FILLED";
  const double size = std::abs(order.quantity);
  json leg{{"instrument", order.symbol},
           {"positionEffect", order.position_effect},
           {"quantity", order.quantity},
           {"filledQuantity", filled ? size : 0.0},
           {"remainingQuantity", order.working() ? size : 0.0}};
  // Both the code and the chain come from the id, so order 1001 is DEMO-1001 in chain 1001.
  // finalStatus is true for any status other than WORKING.
  json record{{"orderId", order.id},
              {"orderCode", "DEMO-" + std::to_string(order.id)},
              {"orderChainId", order.id},
              {"version", order.version},
              {"type", order.type},
              {"status", order.status},
              {"finalStatus", !order.working()},
              {"instruments", {{order.symbol, json::object()}}},
              {"quantity", order.quantity},
              {"filledQuantity", filled ? size : 0.0},
              {"remainingQuantity", order.working() ? size : 0.0},
              {"timeInForce", order.time_in_force},
              {"createdTime", order.created_ms},
              {"modifiedTime", order.modified_ms}};
  if (order.limit_price) record["limitPrice"] = *order.limit_price;
  // When an average price is set, the order's modification time stands as its last fill time, and
  // the leg repeats the price.
  if (order.average_price) {
    record["averagePrice"] = *order.average_price;
    record["lastFillTime"] = order.modified_ms;
    leg["averagePrice"] = *order.average_price;
  }
  record["legs"] = json::array({leg});
  return record;
}

}  // namespace

// Builds {type, body}, adds accountId only when the account is not empty, then serialises the
// message and hands the text to the push framing for its length prefix.
std::string envelope(std::string_view type, const json& body, std::string_view account) {
  json message{{"type", type}, {"body", body}};
  if (!account.empty()) message["accountId"] = account;
  return fake_dxtrade::atmosphere_message(message.dump());
}

// Lists the demo symbols in table order, each with its borrow flag.
json instruments_body() {
  json list = json::array();
  for (const auto& symbol : demo_symbols()) {
    list.push_back({{"id", symbol.instrument_id},
                    {"symbol", symbol.symbol},
                    {"description", symbol.description},
                    {"type", "STOCK"},
                    {"currency", "USD"},
                    {"precision", 2},
                    {"additionalFields", borrow_fields(symbol)}});
  }
  return list;
}

// The demo account appears twice: as the current account and as the first available one. Extra
// accounts follow in the order given, each with MARGIN cash and USD currency.
json accounts_body(const std::vector<ListedAccount>& more) {
  const auto account_json = [](std::string_view id, std::string_view code, bool paper_money) {
    return json{
        {"id", id}, {"accountCode", code}, {"paperMoney", paper_money}, {"cashType", "MARGIN"}, {"currency", "USD"}};
  };
  const json demo = account_json(demo_account_id, demo_account_code, true);
  json available = json::array({demo});
  for (const auto& account : more) available.push_back(account_json(account.id, account.code, account.paper_money));
  return {{"currentAccount", demo}, {"availableAccounts", available}};
}

// In cents, as the platform reports money.
json metrics_body(const BookMetrics& metrics) {
  // netLiquidation repeats equity, and dayNetPl is rounded after the sum: closed 80.004 plus open
  // 19.999 reports 100.0.
  return {{"allMetrics",
           {{"equity", to_cents(metrics.equity)},
            {"netLiquidation", to_cents(metrics.equity)},
            {"cashWithoutLoan", to_cents(metrics.cash)},
            {"availableFunds", to_cents(metrics.available_funds)},
            {"stockBuyingPower", to_cents(metrics.stock_buying_power)},
            {"initialMargin", to_cents(metrics.initial_margin)},
            {"openPl", to_cents(metrics.open_pl)},
            {"dayClosedPl", to_cents(metrics.day_closed_pl)},
            {"dayNetPl", to_cents(metrics.day_closed_pl + metrics.open_pl)}}}};
}

json positions_body(const AccountBook& book, std::int64_t now_ms) {
  json list = json::array();
  for (const auto& position : book.positions()) {
    // The uid and code are built from the symbol and the demo account, so AAPL gets pos-AAPL and
    // AAPL-10001. Cost is quantity times average price, so it is negative for a short.
    list.push_back({{"uid", "pos-" + position.symbol},
                    {"accountId", demo_account_id},
                    {"positionKey",
                     {{"instrumentId", std::to_string(position.instrument_id)},
                      {"positionCode", position.symbol + "-" + std::string(demo_account_id)}}},
                    {"symbol", position.symbol},
                    {"quantity", position.quantity},
                    {"cost", to_cents(position.quantity * position.average_price)},
                    {"costBasis", position.average_price},
                    {"modifiedTime", now_ms}});
  }
  return list;
}

json orders_body(const std::vector<DemoOrder>& orders) {
  json list = json::array();
  for (const auto& order : orders) list.push_back(order_json(order));
  return list;
}

// Every quote in one batch carries the same now_ms as its date.
json quotes_body(const std::vector<std::pair<std::string, Quote>>& quotes, std::int64_t now_ms) {
  json list = json::array();
  for (const auto& [symbol, quote] : quotes) {
    list.push_back(
        {{"symbol", symbol}, {"bid", quote.bid}, {"ask", quote.ask}, {"markPrice", quote.mark}, {"date", now_ms}});
  }
  return list;
}

// The id goes out as a string. While the request is PENDING only its request fields are sent;
// after that the offer fields are added, with the whole requested quantity offered.
json locate_body(const DemoLocate& locate) {
  json body{{"id", std::to_string(locate.id)},        {"symbol", locate.symbol}, {"requestedQuantity", locate.quantity},
            {"destination", demo_locate_destination}, {"status", locate.status}, {"createdTime", locate.created_ms}};
  if (locate.status != "PENDING") {
    body["availableQuantity"] = locate.quantity;
    body["ratePerShare"] = locate.rate_per_share;
    // For 300 shares at 0.03 a share, the total cost is 9.0.
    body["totalCost"] = to_cents(static_cast<double>(locate.quantity) * locate.rate_per_share);
    body["expirationTime"] = locate.expires_ms;
  }
  return body;
}

// The same fields as an entry in the instruments list, but without precision.
json instrument_info_body(const DemoSymbol& symbol) {
  return {{"id", symbol.instrument_id},
          {"symbol", symbol.symbol},
          {"description", symbol.description},
          {"type", "STOCK"},
          {"currency", "USD"},
          {"additionalFields", borrow_fields(symbol)}};
}

}  // namespace kestrune::demo_market
