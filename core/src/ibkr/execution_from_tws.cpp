#include "ibkr/execution_from_tws.h"

#include "ibkr/contract_from_tws.h"
#include "ibkr/tws_order_key.h"

namespace kestrune::ibkr {

std::optional<broker::event::Execution> execution_from_tws(const tws::ExecutionData& execution,
                                                           const std::string& current_account) {
  // TWS writes a buy's side "BOT" and a sell's "SLD"; a fill of any other side cannot be signed.
  if ((execution.side != "BOT" && execution.side != "SLD") || !execution.cumulative_quantity) return std::nullopt;
  return broker::event::Execution{
      .account_id = execution.account.empty() ? current_account : execution.account,
      .order_chain_id = std::to_string(tws_order_key(execution).id),
      .symbol = execution.symbol,
      .side = execution.side == "BOT" ? "BUY" : "SELL",
      .cumulative_quantity = *execution.cumulative_quantity,
      .execution_id = execution.execution_id,
      .time = execution.time,
      .contract = contract_from_tws(execution),
  };
}

}  // namespace kestrune::ibkr
