/*
 * Converts TWS contract fields into the system's contract record, where TWS's "no value" markers
 * become unset fields.
 */
#include "ibkr/contract_from_tws.h"

#include <optional>

namespace kestrune::ibkr {
namespace {

// An empty text becomes an unset field; any other text is copied.
std::optional<std::string> given(const std::string& text) { return text.empty() ? std::nullopt : std::optional(text); }

}  // namespace

model::Contract contract_from_tws(std::int64_t con_id, const std::string& sec_type, const std::string& local_symbol,
                                  const std::string& exchange, const std::string& currency) {
  // The security type and local symbol are kept even when empty. Only the id, exchange and
  // currency can become unset; for example, con_id 0 gives no contract_id.
  return model::Contract{.security_type = sec_type,
                         .local_symbol = local_symbol,
                         .contract_id = con_id == 0 ? std::nullopt : std::optional(con_id),
                         .exchange = given(exchange),
                         .currency = given(currency)};
}

}  // namespace kestrune::ibkr
