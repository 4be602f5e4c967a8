/*
 * Maps an envelope's type text to the decoder that turns its body into a message, through one
 * table built for each body kind. parse_ws_message runs the table on the envelope's tree. When
 * nothing decodes, it wraps the untouched type and body as Unknown. decode_ws_body runs the same
 * table on a document body and leaves the fallback to its caller.
 */
#include "dxtrade/push/parse_ws_message.h"

#include <string>
#include <string_view>
#include <utility>

#include "dxtrade/push/message_decoders.h"
#include "model/lenient_value.h"

namespace kestrune::dxtrade::push {

namespace {

// The decoder of a type, tried in the order of the table; the first equal type decides.
// Nothing for a type not listed or a body that does not read.
template <class Body>
std::optional<WsMessage> decode_body(std::string_view type, Body& body, const MessageInput& input) {
  struct Route {
    std::string_view type;
    MessageDecoder<Body> decode;
  };
  // There is one static table per body kind, and four short locate types share one decoder.
  static constexpr Route routes[] = {
      {"ACCOUNTS", decode_accounts<Body>},
      {"ACCOUNT_SWITCHED", decode_account_switched<Body>},
      {"ACCOUNT_METRICS", decode_account_metrics<Body>},
      {"ORDERS", decode_orders<Body>},
      {"POSITIONS", decode_positions<Body>},
      {"QUOTE", decode_quotes<Body>},
      {"TRADE", decode_trades<Body>},
      {"SUMMARY", decode_summaries<Body>},
      {"SHORT_LOCATE_DESTINATIONS", decode_short_locate_destinations<Body>},
      {"SHORT_LOCATE_ORDER", decode_short_locate_orders<Body>},
      {"SHORT_LOCATE_UPDATE", decode_short_locate_update<Body>},
      {"SHORT_LOCATE_QUOTE", decode_short_locate_update<Body>},
      {"SHORT_LOCATE_STATUS", decode_short_locate_update<Body>},
      {"SHORT_LOCATE_REQUEST", decode_short_locate_update<Body>},
      {"INSTRUMENTS", decode_instruments<Body>},
      {"ZIVO_DEFAULT_BROKERAGE_ROUTING", decode_default_routes<Body>},
      {"USER_SETTINGS", decode_user_settings<Body>},
      {"LADDER", decode_ladder<Body>},
      {"TIME_AND_SALE", decode_time_and_sale<Body>},
      {"MESSAGE", decode_trade_log<Body>},
  };
  for (const Route& route : routes) {
    // The first match's result is returned even when it is nothing, so a failed decoder never
    // passes the body on to a later entry.
    if (route.type == type) return route.decode(body, input);
  }
  return std::nullopt;
}

}  // namespace

WsMessage parse_ws_message(WsEnvelope envelope, const DecodeHooks& hooks) {
  const std::string account_text = model::json_value_text(envelope.account_id);
  const nlohmann::json& body = envelope.body;
  // Decoding only reads the body through a const reference, and the envelope is moved into Unknown
  // only after that read returns.
  if (auto decoded = decode_body(envelope.type, body, MessageInput{account_text, hooks})) return std::move(*decoded);
  return message::Unknown{std::move(envelope.type), std::move(envelope.body)};
}

std::optional<WsMessage> decode_ws_body(std::string_view type, model::DocValue& body, const MessageInput& input) {
  return decode_body(type, body, input);
}

}  // namespace kestrune::dxtrade::push
