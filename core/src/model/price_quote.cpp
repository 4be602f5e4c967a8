/*
 * Writes a price quote as a JSON object and as a debug record, each listing symbol, bid, ask,
 * last, timestamp and volume in that order.
 */
#include "model/price_quote.h"

#include "text/debug_text.h"

namespace kestrune::model {

// The keys match the member names, and each is written under its own name in the same order as the
// debug record below.
void write_json(text::JsonWriter& out, const PriceQuote& quote) {
  out.begin_object();
  out.key("symbol").string(quote.symbol);
  out.key("bid").real(quote.bid);
  out.key("ask").real(quote.ask);
  out.key("last").real(quote.last);
  out.key("timestamp").integer(quote.timestamp);
  out.key("volume").integer(quote.volume);
  out.end_object();
}

void append_debug(std::string& out, const PriceQuote& quote) {
  text::DebugRecord(out, "PriceQuote")
      .field("symbol", quote.symbol)
      .field("bid", quote.bid)
      .field("ask", quote.ask)
      .field("last", quote.last)
      .field("timestamp", quote.timestamp)
      .field("volume", quote.volume)
      .finish();
}

}  // namespace kestrune::model
