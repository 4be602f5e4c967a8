/*
 * Translates TWS security-type codes into display type names through a fixed lookup table, falling
 * back to a debug-tuple form for any code the table lacks.
 */
#include "ibkr/security_type.h"

#include <array>
#include <utility>

#include "text/debug_text.h"

namespace kestrune::ibkr {
namespace {

// Searched linearly in order; the declared size must equal the number of entries.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> type_texts{{
    {"STK", "Stock"},
    {"OPT", "Option"},
    {"FUT", "Future"},
    {"IND", "Index"},
    {"FOP", "FuturesOption"},
    {"CASH", "ForexPair"},
    {"BAG", "Spread"},
    {"WAR", "Warrant"},
    {"BOND", "Bond"},
    {"CMDTY", "Commodity"},
    {"NEWS", "News"},
    {"FUND", "MutualFund"},
    {"CRYPTO", "Crypto"},
    {"CFD", "CFD"},
}};

}  // namespace

std::string security_type_text(std::string_view code) {
  for (const auto& [known, type_text] : type_texts) {
    if (code == known) return std::string(type_text);
  }
  // Any code not found in the table is written by append_debug_tuple under the name Other.
  std::string other;
  text::append_debug_tuple(other, "Other", code);
  return other;
}

}  // namespace kestrune::ibkr
