/*
 * Merges one P&L update with an optional account summary into account metrics: balance and margin
 * fields come from the summary, the P&L fields from the update.
 */
#include "ibkr/pnl_metrics.h"

namespace kestrune::ibkr {

model::AccountMetrics metrics_from_pnl(const tws::Pnl& update, const std::optional<model::AccountMetrics>& summary) {
  model::AccountMetrics metrics;
  // Without a summary, these fields keep their defaults.
  if (summary) {
    metrics.available_funds = summary->available_funds;
    metrics.equity = summary->equity;
    metrics.initial_margin = summary->initial_margin;
    metrics.maintenance_margin = summary->maintenance_margin;
    metrics.net_liquidation = summary->net_liquidation;
    metrics.cash_without_loan = summary->cash_without_loan;
    metrics.stock_buying_power = summary->stock_buying_power;
  }
  metrics.open_pl = update.unrealized;
  // A missing realized figure becomes 0.0, while the unrealized and daily figures are copied
  // exactly as the update gives them.
  metrics.day_closed_pl = update.realized.value_or(0.0);
  metrics.day_net_pl = update.daily;
  return metrics;
}

}  // namespace kestrune::ibkr
