#include "dxtrade/push/parse_ws_message.h"

#include <string>
#include <string_view>
#include <utility>

#include "dxtrade/push/message_decoders.h"
#include "model/lenient_value.h"

namespace kestrune::dxtrade::push {

namespace {

struct Route {
  std::string_view type;
  MessageDecoder decode;
};

// In the order the types are tried; the first equal one decides.
constexpr Route routes[] = {
    {"ACCOUNTS", decode_accounts},
    {"ACCOUNT_SWITCHED", decode_account_switched},
    {"ACCOUNT_METRICS", decode_account_metrics},
    {"ORDERS", decode_orders},
    {"POSITIONS", decode_positions},
    {"QUOTE", decode_quotes},
    {"TRADE", decode_trades},
    {"SUMMARY", decode_summaries},
    {"SHORT_LOCATE_DESTINATIONS", decode_short_locate_destinations},
    {"SHORT_LOCATE_ORDER", decode_short_locate_orders},
    {"SHORT_LOCATE_UPDATE", decode_short_locate_update},
    {"SHORT_LOCATE_QUOTE", decode_short_locate_update},
    {"SHORT_LOCATE_STATUS", decode_short_locate_update},
    {"SHORT_LOCATE_REQUEST", decode_short_locate_update},
    {"INSTRUMENTS", decode_instruments},
    {"ZIVO_DEFAULT_BROKERAGE_ROUTING", decode_default_routes},
    {"USER_SETTINGS", decode_user_settings},
    {"LADDER", decode_ladder},
    {"TIME_AND_SALE", decode_time_and_sale},
    {"MESSAGE", decode_trade_log},
};

}  // namespace

WsMessage parse_ws_message(WsEnvelope envelope, const DecodeHooks& hooks) {
  const std::string account_text = model::json_value_text(envelope.account_id);
  for (const Route& route : routes) {
    if (route.type != envelope.type) continue;
    if (auto decoded = route.decode(envelope.body, MessageInput{account_text, hooks})) return std::move(*decoded);
    break;
  }
  return message::Unknown{std::move(envelope.type), std::move(envelope.body)};
}

}  // namespace kestrune::dxtrade::push
