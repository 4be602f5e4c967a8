#include "ibkr/instrument_details.h"

#include <optional>
#include <ranges>
#include <string_view>

#include "ibkr/security_type.h"
#include "ibkr/stock_contract.h"
#include "tws/fields.h"

namespace kestrune::ibkr {
namespace {

// TWS sends the sessions as one text separated by ';'; shown joined with "; ".
std::optional<std::string> trading_hours_text(std::string_view sessions) {
  std::string joined;
  for (const auto piece : std::views::split(sessions, ';')) {
    if (piece.empty()) continue;
    if (!joined.empty()) joined += "; ";
    joined.append(piece.begin(), piece.end());
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

model::Instrument instrument_from(const tws::ContractDetails& details) {
  model::Instrument instrument;
  instrument.id = std::to_string(details.con_id);
  instrument.symbol = details.symbol;
  // The contract-details reply carries no description of the contract itself; its long name
  // stands in, empty when TWS sent none.
  instrument.description = details.long_name;
  instrument.instrument_type = security_type_text(details.sec_type);
  instrument.currency = details.currency;
  if (details.min_tick && *details.min_tick > 0) instrument.price_increment = details.min_tick;
  instrument.multiplier = tws::parse_number(details.multiplier);
  instrument.trading_hours = trading_hours_text(details.trading_hours);
  return instrument;
}

}  // namespace

broker::Result<model::Instrument> instrument_details(TwsApi& client, const std::string& symbol) {
  auto details = client.contract_details(stock_contract(symbol));
  if (!details) return std::unexpected(broker::BrokerError::config("Contract details failed: " + details.error().text));
  if (details->empty()) return std::unexpected(broker::BrokerError::config("No contract found for " + symbol));
  return instrument_from(details->front());
}

}  // namespace kestrune::ibkr
