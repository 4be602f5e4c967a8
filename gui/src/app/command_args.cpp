/*
 * Fills each command's argument record from the reader, one JSON key per member under the page's
 * camelCase name, with the optional readers used for members that may be absent.
 */
#include "app/command_args.h"

namespace kestrune::app {

// Designated initialisers run in order, so the keys are read in the order written here.

CloseWindowArgs CloseWindowArgs::read(ArgumentReader& in) { return {.window_label = std::string(in.calling_window())}; }

SwitchAccountArgs SwitchAccountArgs::read(ArgumentReader& in) { return {.account_id = in.text("accountId")}; }

SaveThemeArgs SaveThemeArgs::read(ArgumentReader& in) { return {.theme = in.text("theme")}; }

SearchSymbolArgs SearchSymbolArgs::read(ArgumentReader& in) { return {.query = in.text("query")}; }

// Quantity takes any number, fractions included; price and stopPrice go through the optional
// readers.
PlaceOrderArgs PlaceOrderArgs::read(ArgumentReader& in) {
  return {.symbol = in.text("symbol"),
          .side = in.text("side"),
          .order_type = in.text("orderType"),
          .quantity = in.number("quantity"),
          .price = in.optional_number("price"),
          .stop_price = in.optional_number("stopPrice"),
          .tif = in.text("tif")};
}

CancelOrderArgs CancelOrderArgs::read(ArgumentReader& in) { return {.order_chain_id = in.text("orderChainId")}; }

ClosePositionArgs ClosePositionArgs::read(ArgumentReader& in) {
  return {.position_code = in.text("positionCode"), .symbol = in.text("symbol")};
}

CloseSymbolPositionArgs CloseSymbolPositionArgs::read(ArgumentReader& in) {
  // contractId is the one whole-number field here, held as a 64-bit integer.
  return {.symbol = in.text("symbol"),
          .fraction = in.number("fraction"),
          .price = in.optional_number("price"),
          .price_side = in.optional_text("priceSide"),
          .security_type = in.optional_text("securityType"),
          .contract_id = in.optional_integer("contractId")};
}

// The symbols arrive as one JSON list of texts.
SubscribeQuotesArgs SubscribeQuotesArgs::read(ArgumentReader& in) { return {.symbols = in.text_list("symbols")}; }

RequestShortLocateArgs RequestShortLocateArgs::read(ArgumentReader& in) {
  // Quantity here is read as a whole number into a 64-bit integer, unlike PlaceOrder's quantity,
  // which takes fractions.
  return {.symbol = in.text("symbol"), .quantity = in.integer("quantity"), .destination = in.text("destination")};
}

LocateIdArgs LocateIdArgs::read(ArgumentReader& in) { return {.locate_id = in.text("locateId")}; }

}  // namespace kestrune::app
