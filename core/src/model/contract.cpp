#include "model/contract.h"

#include "text/debug_text.h"

namespace kestrune::model {

bool is_own_order_stock(const std::optional<Contract>& contract) {
  return !contract || (contract->security_type == stock_security_type &&
                       contract->currency.value_or(std::string(own_order_currency)) == own_order_currency);
}

void write_json(text::JsonWriter& out, const Contract& contract) {
  out.begin_object();
  out.key("securityType").string(contract.security_type);
  out.key("localSymbol").string(contract.local_symbol);
  if (contract.contract_id) out.key("contractId").integer(contract.contract_id);
  if (contract.exchange) out.key("exchange").string(*contract.exchange);
  if (contract.currency) out.key("currency").string(*contract.currency);
  out.end_object();
}

void append_debug(std::string& out, const Contract& contract) {
  text::DebugRecord record(out, "Contract");
  record.field("security_type", contract.security_type).field("local_symbol", contract.local_symbol);
  if (contract.contract_id) record.field("contract_id", *contract.contract_id);
  if (contract.exchange) record.field("exchange", *contract.exchange);
  if (contract.currency) record.field("currency", *contract.currency);
  record.finish();
}

}  // namespace kestrune::model
