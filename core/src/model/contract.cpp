#include "model/contract.h"

#include "text/debug_text.h"

namespace kestrune::model {

bool is_stock(const std::optional<Contract>& contract) {
  return !contract || contract->security_type == stock_security_type;
}

void write_json(text::JsonWriter& out, const Contract& contract) {
  out.begin_object();
  out.key("securityType").string(contract.security_type);
  out.key("localSymbol").string(contract.local_symbol);
  out.end_object();
}

void append_debug(std::string& out, const Contract& contract) {
  text::DebugRecord(out, "Contract")
      .field("security_type", contract.security_type)
      .field("local_symbol", contract.local_symbol)
      .finish();
}

}  // namespace kestrune::model
