#pragma once
// One decoder per push message type, each registered under its type text in the dispatch
// table of parse_ws_message.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "dxtrade/push/decode_hooks.h"
#include "dxtrade/push/ws_message.h"

namespace kestrune::dxtrade::push {

// What a decoder sees besides the body.
struct MessageInput {
  // The envelope's accountId as text ("" when absent or null).
  std::string_view account_text;
  const DecodeHooks& hooks;
};

// Reads a body into its message; nothing when the body does not read, which makes the
// message Unknown. Bodies are read from the tree, so a repeated key keeps its last value.
using MessageDecoder = std::optional<WsMessage> (*)(const nlohmann::json& body, const MessageInput& input);

// Account messages.
std::optional<WsMessage> decode_accounts(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_account_switched(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_account_metrics(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_orders(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_positions(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_instruments(const nlohmann::json& body, const MessageInput& input);

// Market data.
std::optional<WsMessage> decode_quotes(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_trades(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_summaries(const nlohmann::json& body, const MessageInput& input);

// Short locates; the four update types share one decoder.
std::optional<WsMessage> decode_short_locate_destinations(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_short_locate_orders(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_short_locate_update(const nlohmann::json& body, const MessageInput& input);

// Routes, settings, depth, time and sales, trade-log rejections.
std::optional<WsMessage> decode_default_routes(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_user_settings(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_ladder(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_time_and_sale(const nlohmann::json& body, const MessageInput& input);
std::optional<WsMessage> decode_trade_log(const nlohmann::json& body, const MessageInput& input);

}  // namespace kestrune::dxtrade::push
