/*
 * Requests the account summary for every account of the login with a fixed tag list. It keeps the
 * numeric values of one account's rows, keyed by tag, and maps the known tags onto an account
 * metrics record. The feed is read until its end marker, a TWS error notice or a failed read, and
 * rows read before any of these still count. Tags read into the map but not used by metrics_from
 * are dropped.
 */
#include "ibkr/fetch_account_metrics.h"

#include <map>
#include <variant>

#include "ibkr/summary_value.h"

namespace kestrune::ibkr {
namespace {

// Sent to TWS as one comma-separated list.
constexpr const char* summary_tags =
    "AccountType,NetLiquidation,TotalCashValue,SettledCash,AccruedCash,BuyingPower,EquityWithLoanValue,"
    "PreviousEquityWithLoanValue,GrossPositionValue,RegTEquity,RegTMargin,SMA,InitMarginReq,MaintMarginReq,"
    "AvailableFunds,ExcessLiquidity,Cushion,FullInitMarginReq,FullMaintMarginReq,FullAvailableFunds,"
    "FullExcessLiquidity,LookAheadNextChange,LookAheadInitMarginReq,LookAheadMaintMarginReq,"
    "LookAheadAvailableFunds,LookAheadExcessLiquidity,HighestSeverity,DayTradesRemaining,Leverage,$LEDGER:ALL";

using TagValues = std::map<std::string, double, std::less<>>;

// A missing tag gives none, so its metric stays unset rather than zero.
std::optional<double> value_of(const TagValues& values, std::string_view tag) {
  const auto found = values.find(tag);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

// Each field takes the last numeric value of its tag and stays unset when that tag never arrived.
model::AccountMetrics metrics_from(const TagValues& values) {
  model::AccountMetrics metrics;
  metrics.available_funds = value_of(values, "AvailableFunds");
  metrics.open_pl = value_of(values, "UnrealizedPnL");
  metrics.equity = value_of(values, "EquityWithLoanValue");
  metrics.initial_margin = value_of(values, "InitMarginReq");
  metrics.maintenance_margin = value_of(values, "MaintMarginReq");
  metrics.net_liquidation = value_of(values, "NetLiquidation");
  metrics.cash_without_loan = value_of(values, "TotalCashValue");
  metrics.stock_buying_power = value_of(values, "BuyingPower");
  metrics.day_closed_pl = value_of(values, "RealizedPnL");
  return metrics;
}

}  // namespace

std::optional<model::AccountMetrics> fetch_account_metrics(TwsApi& client, const std::string& account_id) {
  // "All" asks for every account, so rows of other accounts are filtered out below.
  auto feed = client.account_summary("All", summary_tags);
  if (!feed) return std::nullopt;
  TagValues values;
  while (true) {
    auto reply = (*feed)->next();
    if (!reply) break;
    // The end marker cancels the feed before the loop leaves; the error and failed-read exits do
    // not cancel it.
    if (std::holds_alternative<tws::AccountSummaryEnd>(*reply)) {
      (*feed)->cancel();
      break;
    }
    // A TWS error for the request ends it.
    if (std::holds_alternative<tws::ErrorNotice>(*reply)) break;
    const auto* row = std::get_if<tws::AccountSummaryRow>(&*reply);
    // Replies that are not rows, and rows of other accounts, are skipped; a value that does not
    // parse as a number is dropped.
    if (row == nullptr || row->account != account_id) continue;
    // The currency is not looked at: of several rows of one tag, the last wins.
    if (const auto value = parse_summary_value(row->value)) values[row->tag] = *value;
  }
  // If no numeric row of the account arrived, the function gives none rather than a record with
  // every field empty.
  if (values.empty()) return std::nullopt;
  return metrics_from(values);
}

}  // namespace kestrune::ibkr
