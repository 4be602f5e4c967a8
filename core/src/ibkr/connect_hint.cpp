/*
 * Chooses a hint by searching the connect error text for substrings. A reset or a short read
 * suggests that TWS rejected the connection, and a refusal suggests that nothing is listening. Any
 * other text gives no hint.
 */
#include "ibkr/connect_hint.h"

namespace kestrune::ibkr {

std::string connect_hint(std::string_view error_text) {
  const auto contains = [error_text](std::string_view part) { return error_text.find(part) != std::string_view::npos; };
  // Checked first, so a text that holds both a reset phrase and a refusal phrase gets the
  // rejection hint.
  if (contains("fill whole buffer") || contains("connection reset")) {
    return " \u2014 TWS/Gateway may have rejected the connection (duplicate client_id, or handshake failed). Check "
           "that TWS is running and API connections are enabled.";
  }
  if (contains("Connection refused") || contains("No connection")) {
    return " \u2014 is TWS/Gateway running and accepting API connections?";
  }
  return "";
}

}  // namespace kestrune::ibkr
