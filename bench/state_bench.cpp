// Cost of the two things done for every broker event: applying it to the state and
// writing the whole state as JSON for the page. The writer is measured beside two anchors
// run on the same state in the same run: a copy of as many bytes (the floor) and the
// general-purpose way, an nlohmann::json tree built from the state and dumped.
#include <benchmark/benchmark.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "bench_state.h"
#include "state/app_state.h"
#include "text/json_writer.h"

namespace {

using namespace kestrune;
using bench::large_state;

// The same state takes every update. The bid rises by 0.01 on each pass, so each event carries a
// price that differs from the one before, and the ask stays 0.02 above the bid.
void BM_ApplyPriceUpdate(benchmark::State& bench) {
  auto s = large_state();
  const state::StateLineSink no_lines;
  double bid = 150.0;
  for (auto _ : bench) {
    bid += 0.01;
    benchmark::DoNotOptimize(s.apply_event(broker::event::PriceUpdate{model::PriceQuote{
                                               "SYM7", bid, bid + 0.02, std::nullopt, 1741183387042, std::nullopt}},
                                           no_lines));
  }
}
BENCHMARK(BM_ApplyPriceUpdate);

void BM_WriteStateJson(benchmark::State& bench) {
  const auto s = large_state();
  std::string out;
  for (auto _ : bench) {
    // Clearing keeps the string's buffer, so after the first pass the writer appends into storage
    // that is already large enough.
    out.clear();
    text::JsonWriter w(out);
    write_json(w, s);
    benchmark::DoNotOptimize(out.data());
  }
  // out holds the text from the last pass. The state never changes, so every pass writes the same
  // size, and iterations × size is the total byte count.
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * out.size()));
  // json_bytes reports that size so the anchors' figures can be read against it.
  bench.counters["json_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_WriteStateJson);

// The state's JSON text, so the anchors handle as many bytes as the writer writes.
std::size_t state_json_size(const state::AppState& s) {
  // Written once, outside any timed loop.
  std::string out;
  text::JsonWriter w(out);
  write_json(w, s);
  return out.size();
}

void BM_CopyStateJsonBytes(benchmark::State& bench) {
  // The floor: a plain copy of exactly as many bytes as the writer produces for the same state.
  // The content, all 'x', makes no difference to memcpy.
  const auto size = state_json_size(large_state());
  const std::string from(size, 'x');
  std::string to(size, ' ');
  for (auto _ : bench) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    // ClobberMemory makes the compiler treat the copied bytes as read, so the copy can't be
    // removed from the loop.
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * size));
}
BENCHMARK(BM_CopyStateJsonBytes);

// An empty optional becomes JSON null and a filled one is converted by nlohmann, so T must be a
// type that nlohmann can convert.
template <class T>
nlohmann::json or_null(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The id is written as it is; every other field becomes null when it is empty.
nlohmann::json tree(const model::Account& a) {
  return {{"id", a.id},
          {"accountCode", or_null(a.account_code)},
          {"paperMoney", or_null(a.paper_money)},
          {"cashType", or_null(a.cash_type)},
          {"tradeAssetTypes", or_null(a.trade_asset_types)},
          {"currency", or_null(a.currency)}};
}

nlohmann::json tree(const model::AccountMetrics& m) {
  return {{"availableFunds", or_null(m.available_funds)},
          {"openPl", or_null(m.open_pl)},
          {"equity", or_null(m.equity)},
          {"initialMargin", or_null(m.initial_margin)},
          {"maintenanceMargin", or_null(m.maintenance_margin)},
          {"netLiquidation", or_null(m.net_liquidation)},
          {"cashWithoutLoan", or_null(m.cash_without_loan)},
          {"stockBuyingPower", or_null(m.stock_buying_power)},
          {"settledFunds", or_null(m.settled_funds)},
          {"dayClosedPl", or_null(m.day_closed_pl)},
          {"dayNetPl", or_null(m.day_net_pl)},
          {"dayOpenPl", or_null(m.day_open_pl)}};
}

nlohmann::json tree(const model::Position& p) {
  // positionKey stays null when the position has no key. When a key is present, each of its two
  // fields can still be null.
  nlohmann::json key = nullptr;
  if (p.position_key) {
    key = {{"instrumentId", or_null(p.position_key->instrument_id)},
           {"positionCode", or_null(p.position_key->position_code)}};
  }
  return {{"uid", or_null(p.uid)},
          {"accountId", or_null(p.account_id)},
          {"positionKey", std::move(key)},
          {"quantity", or_null(p.quantity)},
          {"cost", or_null(p.cost)},
          {"costBasis", or_null(p.cost_basis)},
          {"openCost", or_null(p.open_cost)},
          {"marginRate", or_null(p.margin_rate)},
          {"time", or_null(p.time)},
          {"modifiedTime", or_null(p.modified_time)},
          {"userLogin", or_null(p.user_login)},
          {"takeProfit", or_null(p.take_profit)},
          {"stopLoss", or_null(p.stop_loss)},
          {"symbol", or_null(p.symbol)}};
}

nlohmann::json tree(const model::OrderLeg& l) {
  return {{"instrument", or_null(l.instrument)},
          {"positionEffect", or_null(l.position_effect)},
          {"price", or_null(l.price)},
          {"legRatio", or_null(l.leg_ratio)},
          {"quantity", or_null(l.quantity)},
          {"filledQuantity", or_null(l.filled_quantity)},
          {"remainingQuantity", or_null(l.remaining_quantity)},
          {"averagePrice", or_null(l.average_price)}};
}

nlohmann::json tree(const model::Order& o) {
  // Absent legs give null, while legs that are present but empty give an empty array, so the dump
  // keeps the two cases apart.
  nlohmann::json legs = nullptr;
  if (o.legs) {
    legs = nlohmann::json::array();
    for (const auto& leg : *o.legs) legs.push_back(tree(leg));
  }
  return {{"account", or_null(o.account)},
          {"orderId", or_null(o.order_id)},
          {"orderCode", or_null(o.order_code)},
          {"version", or_null(o.version)},
          {"clientOrderId", or_null(o.client_order_id)},
          {"actionCode", or_null(o.action_code)},
          {"legCount", or_null(o.leg_count)},
          {"type", or_null(o.order_type)},
          {"instrument", or_null(o.instrument)},
          {"status", or_null(o.status)},
          {"finalStatus", or_null(o.final_status)},
          {"side", or_null(o.side)},
          {"tif", or_null(o.tif)},
          {"legs", std::move(legs)},
          {"issueTime", or_null(o.issue_time)},
          {"transactionTime", or_null(o.transaction_time)},
          {"orderChainId", or_null(o.order_chain_id)},
          {"quantity", or_null(o.quantity)},
          {"limitPrice", or_null(o.limit_price)},
          {"averagePrice", or_null(o.average_price)},
          {"filledQuantity", or_null(o.filled_quantity)},
          {"remainingQuantity", or_null(o.remaining_quantity)},
          {"rejectReason", or_null(o.reject_reason)},
          {"timeInForce", or_null(o.time_in_force)}};
}

nlohmann::json tree(const model::Instrument& i) {
  return {{"id", or_null(i.id)},
          {"symbol", or_null(i.symbol)},
          {"description", or_null(i.description)},
          {"type", or_null(i.instrument_type)},
          {"subtype", or_null(i.subtype)},
          {"currency", or_null(i.currency)},
          {"currencyPrecision", or_null(i.currency_precision)},
          {"precision", or_null(i.precision)},
          {"pipsSize", or_null(i.pips_size)},
          {"quantityIncrement", or_null(i.quantity_increment)},
          {"quantityPrecision", or_null(i.quantity_precision)},
          {"priceIncrement", or_null(i.price_increment)},
          {"lotSize", or_null(i.lot_size)},
          {"multiplier", or_null(i.multiplier)},
          {"open", or_null(i.open)},
          {"tradingHours", or_null(i.trading_hours)},
          {"additionalFields", or_null(i.additional_fields)}};
}

// The symbol is always written; bid, ask, last, timestamp and volume become null when they are
// empty.
nlohmann::json tree(const model::PriceQuote& q) {
  return {{"symbol", q.symbol},
          {"bid", or_null(q.bid)},
          {"ask", or_null(q.ask)},
          {"last", or_null(q.last)},
          {"timestamp", or_null(q.timestamp)},
          {"volume", or_null(q.volume)}};
}

// Each element goes through the tree overload for its own type, so T must be one of the model
// types above.
template <class T>
nlohmann::json list_tree(const std::vector<T>& list) {
  auto array = nlohmann::json::array();
  for (const auto& item : list) array.push_back(tree(item));
  return array;
}

nlohmann::json tree(const state::AppState& s) {
  auto prices = nlohmann::json::object();
  // Prices become an object keyed by symbol. nlohmann's default object keeps its keys sorted, so
  // the dumped key order can differ from the writer's, and the dumped text need not have the
  // writer's length.
  for (const auto& [symbol, quote] : s.prices) prices[symbol] = tree(quote);
  // The large state has no short-locate requests.
  return {{"current_account", s.current_account ? tree(*s.current_account) : nlohmann::json(nullptr)},
          {"accounts", list_tree(s.accounts)},
          {"metrics", s.metrics ? tree(*s.metrics) : nlohmann::json(nullptr)},
          {"positions", list_tree(s.positions)},
          {"orders", list_tree(s.orders)},
          {"instruments", list_tree(s.instruments)},
          {"prices", std::move(prices)},
          {"connected", s.connected},
          {"status", s.status},
          {"short_locate_requests", nlohmann::json::array()}};
}

// Bytes per second counted in the writer's bytes, so the figures compare time for the same state.
void BM_NlohmannBuildAndDumpState(benchmark::State& bench) {
  const auto s = large_state();
  for (auto _ : bench) {
    // The tree is built anew from the state on each pass, so the time covers building and dumping
    // together.
    const auto text = tree(s).dump();
    benchmark::DoNotOptimize(text.data());
  }
  // Bytes are counted at the writer's size rather than the dump's, so bytes per second compares
  // the two on time alone. For 100 passes the count is 100 × state_json_size(s).
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * state_json_size(s)));
  // nlohmann_bytes gives the dump's own length, computed once after the timed loop, to set beside
  // json_bytes.
  bench.counters["nlohmann_bytes"] = static_cast<double>(tree(s).dump().size());
}
BENCHMARK(BM_NlohmannBuildAndDumpState);

}  // namespace
