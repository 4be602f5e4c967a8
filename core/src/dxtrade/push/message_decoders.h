#pragma once
// One decoder per push message type, each registered under its type text in the dispatch
// table of parse_ws_message. Each reads its body from a tree or straight from the document
// being read, with the same outcome.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "dxtrade/push/decode_hooks.h"
#include "dxtrade/push/ws_message.h"
#include "model/read_context.h"

namespace kestrune::dxtrade::push {

// What a decoder sees besides the body.
struct MessageInput {
  // The envelope's accountId as text ("" when absent or null).
  std::string_view account_text;
  const DecodeHooks& hooks;
  // How many containers enclose the body in its document (the envelope's one).
  std::size_t body_depth = 0;

  model::ReadContext read_context() const {
    model::ReadContext context;
    context.document_depth() = body_depth;
    return context;
  }
};

// Reads a body into its message; nothing when the body does not read, which makes the
// message Unknown. A repeated key keeps its last value, as in a tree. Body is
// `const nlohmann::json` or `model::DocValue`.
template <class Body>
using MessageDecoder = std::optional<WsMessage> (*)(Body& body, const MessageInput& input);

// Account messages.
template <class Body>
std::optional<WsMessage> decode_accounts(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_account_switched(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_account_metrics(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_orders(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_positions(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_instruments(Body& body, const MessageInput& input);

// Market data.
template <class Body>
std::optional<WsMessage> decode_quotes(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_trades(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_summaries(Body& body, const MessageInput& input);

// Short locates; the four update types share one decoder.
template <class Body>
std::optional<WsMessage> decode_short_locate_destinations(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_short_locate_orders(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_short_locate_update(Body& body, const MessageInput& input);

// Routes, settings, depth, time and sales, trade-log rejections.
template <class Body>
std::optional<WsMessage> decode_default_routes(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_user_settings(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_ladder(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_time_and_sale(Body& body, const MessageInput& input);
template <class Body>
std::optional<WsMessage> decode_trade_log(Body& body, const MessageInput& input);

// The body of a message of type `type` read straight from its document; nothing when the
// type is not known or the body does not read (the caller then reads the envelope as a tree).
std::optional<WsMessage> decode_ws_body(std::string_view type, model::DocValue& body, const MessageInput& input);

// ACCOUNT_SWITCHED, which looks a member up by name, reads a document's body as a tree.
template <class Decode>
std::optional<WsMessage> decode_as_tree(model::DocValue& body, const MessageInput& input, Decode decode) {
  const auto tree = model::to_tree(body, input.body_depth);
  if (!tree) return std::nullopt;
  return decode(*tree, input);
}

}  // namespace kestrune::dxtrade::push
