// Types whose decoders are yet to be written: until then their bodies read as Unknown.
#include "dxtrade/push/message_decoders.h"

namespace kestrune::dxtrade::push {

// Each decoder in this file leaves its parameters unnamed, so neither the body nor input.hooks is
// read and no line is written. Every one returns std::nullopt for any input. That empty result is
// what makes the envelope end up as message::Unknown, keeping its type text and raw body.
std::optional<WsMessage> decode_quotes(const nlohmann::json&, const MessageInput&) { return std::nullopt; }
std::optional<WsMessage> decode_trades(const nlohmann::json&, const MessageInput&) { return std::nullopt; }
std::optional<WsMessage> decode_summaries(const nlohmann::json&, const MessageInput&) { return std::nullopt; }
std::optional<WsMessage> decode_short_locate_destinations(const nlohmann::json&, const MessageInput&) {
  return std::nullopt;
}
std::optional<WsMessage> decode_short_locate_orders(const nlohmann::json&, const MessageInput&) {
  return std::nullopt;
}
std::optional<WsMessage> decode_short_locate_update(const nlohmann::json&, const MessageInput&) {
  return std::nullopt;
}
std::optional<WsMessage> decode_default_routes(const nlohmann::json&, const MessageInput&) { return std::nullopt; }
std::optional<WsMessage> decode_user_settings(const nlohmann::json&, const MessageInput&) { return std::nullopt; }
std::optional<WsMessage> decode_ladder(const nlohmann::json&, const MessageInput&) { return std::nullopt; }
std::optional<WsMessage> decode_time_and_sale(const nlohmann::json&, const MessageInput&) { return std::nullopt; }
std::optional<WsMessage> decode_trade_log(const nlohmann::json&, const MessageInput&) { return std::nullopt; }

}  // namespace kestrune::dxtrade::push
