#pragma once
// The contract of a position or order, for a broker that lists several contracts under one
// symbol: TWS lists an option, a warrant or a future under the symbol of its underlying, and
// a share held in another market or currency (an inter-listed share in its home market) under
// the symbol of its US listing. A record without one is of a broker that trades one kind
// under each symbol.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/json_writer.h"

namespace kestrune::model {

// TWS's security type of a stock.
inline constexpr std::string_view stock_security_type = "STK";
// The currency of the listing the program's own stock order trades (routed at SMART in USD).
inline constexpr std::string_view own_order_currency = "USD";

struct Contract {
  // The broker's code of the kind of contract: "STK", "OPT", "FUT", …
  std::string security_type;
  // The broker's own name of the contract ("AAPL  240119C00150000"); may be empty.
  std::string local_symbol;
  // The broker's id of the contract, its exchange (of a position, the primary one) and its
  // currency, when the broker gave them.
  std::optional<std::int64_t> contract_id{};
  std::optional<std::string> exchange{};
  std::optional<std::string> currency{};

  friend bool operator==(const Contract&, const Contract&) = default;
};

// Whether a record is of what the program's own stock order of its symbol trades, the US
// listing of the stock: every record without a contract, and one whose contract is a stock in
// USD or in a currency not given. A stock of another currency is another listing, which that
// order would not close but open a position beside.
bool is_own_order_stock(const std::optional<Contract>& contract);

void write_json(text::JsonWriter& out, const Contract& contract);

void append_debug(std::string& out, const Contract& contract);

}  // namespace kestrune::model
