#pragma once
// Closes all or part of the position held in one symbol with one closing order in the
// opposite direction, time in force "DAY".
#include <cstddef>
#include <string>
#include <string_view>

#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::trading {

// The refusal of a close priced for the other side. The page prices a close from its own view
// of the position, which right after a fill that opens or turns it may still show the other
// side: a price made for a buy would rest as a sell far through the quote (or the reverse).
// The quote and the offset are the page's, so the close is refused rather than priced here;
// a press once the page shows the position is priced for its side. Short enough to read
// whole in the window's status line after the page's "Close error: ".
inline constexpr std::string_view priced_for_other_side_text = "Position changed, retry";

// The refusal of a close of a contract other than a stock (an option, a future): the program
// trades stocks only, and a stock order for its quantity would trade the wrong instrument.
// Short enough to read whole after "Close error: ".
inline constexpr std::string_view not_a_stock_text = "Not a stock, use TWS";

// The refusal of a close of a share held in `currency`, another than the program's own stock
// order trades in (an inter-listed share in its home market): that order goes to the US
// listing and would open a position there beside it. "Held in CAD, use TWS": short enough to
// read whole after "Close error: ".
std::string held_in_other_currency_text(std::string_view currency);

// The refusal of a close of a symbol held in `count` positions that the program's own stock
// order may trade (two US listings of a stock): the broker routes that order to one of them,
// so a close sized from either could open a position on the other. "Held in 2 US listings,
// use TWS": short enough to read whole after "Close error: ".
std::string held_in_us_listings_text(std::size_t count);

// The broker's reply text, or an error text. A limit order when a price is given, else a
// market order; side and size come from the position as looked up. The size never takes in
// shares that already work against the position, nor fills the position does not show yet
// (CloseWatch): when none are left nothing is sent and the error says why ("SELL 100 AAPL
// working", "SELL 100 AAPL filled"); when fewer than asked are left, the reply is an object
// whose "status" says what was sent and what held the rest back, beside the broker's
// "reply".
//
// Arguments: `symbol`, `fraction`, `price` (null or absent for a market order) and the
// optional `priceSide`, "BUY" or "SELL": the closing side the caller made `price` for. A
// limit close whose `priceSide` is not the side the position as looked up closes on is
// refused with `priced_for_other_side_text` before anything is recorded or sent, so a
// caller whose view of the position is behind never rests a close at a price for the other
// side. Without `priceSide` the price is sent as given; any other text than "BUY" or "SELL"
// is refused ("Price side must be BUY or SELL"). Writes no lines.
//
// Only the position the program's own stock order trades is closed, the stock's US listing;
// positions of other contracts or listings under the symbol are passed over. A close of a
// symbol whose only positions are those, or one whose optional `securityType` (the caller's
// row) names another contract than a stock, is refused with `not_a_stock_text`, or for a
// share of another listing `held_in_other_currency_text`, and nothing is sent. The optional
// `contractId` (the caller's row) closes the position of that contract only: refused in the
// same way when it is of another contract or listing, and "No position found for" the
// symbol when none of the symbol is of that contract. A close of what the program's own
// order trades, by the key or a row, is refused with `held_in_us_listings_text` when more
// than one position of the symbol is that (a broker's record with a contract only).
app::CommandOutcome close_symbol_position(const app::CommandContext& context, const app::CloseSymbolPositionArgs& args);

}  // namespace kestrune::trading
