#pragma once
// The contract of a position or order, for a broker that lists several kinds of contract
// under one symbol: TWS lists an option, a warrant or a future under the symbol of its
// underlying. A record without one is of a broker that trades one kind under each symbol.
#include <optional>
#include <string>
#include <string_view>

#include "text/json_writer.h"

namespace kestrune::model {

// TWS's security type of a stock.
inline constexpr std::string_view stock_security_type = "STK";

struct Contract {
  // The broker's code of the kind of contract: "STK", "OPT", "FUT", …
  std::string security_type;
  // The broker's own name of the contract ("AAPL  240119C00150000"); may be empty.
  std::string local_symbol;

  friend bool operator==(const Contract&, const Contract&) = default;
};

// Whether a record is of the stock of its symbol, the one kind the program trades: every
// record without a contract, and one whose contract is a stock.
bool is_stock(const std::optional<Contract>& contract);

void write_json(text::JsonWriter& out, const Contract& contract);

void append_debug(std::string& out, const Contract& contract);

}  // namespace kestrune::model
