// The decoder of MESSAGE: the trade log's rejected orders, looked up member by member
// rather than read as a record, since the log carries many other kinds of entry.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxtrade/push/message_decoders.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade::push {

namespace {

// The member's text when it is a string; a member of another kind counts as absent.
const std::string* text_member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

bool text_member_is(const nlohmann::json& object, std::string_view key, std::string_view expected) {
  const std::string* text = text_member(object, key);
  return text && *text == expected;
}

std::string text_member_or_empty(const nlohmann::json& object, std::string_view key) {
  const std::string* text = text_member(object, key);
  return text ? *text : std::string();
}

// A trade-log entry of a rejected order with a reason; nothing for any other entry.
std::optional<broker::event::OrderRejection> rejection_of(const nlohmann::json& entry) {
  if (!text_member_is(entry, "messageCategory", "TRADE_LOG")) return std::nullopt;
  const auto parameters = entry.find("parametersTO");
  if (parameters == entry.end() || !text_member_is(*parameters, "orderStatus", "REJECTED")) return std::nullopt;
  std::string reason = text_member_or_empty(*parameters, "rejectReason");
  if (reason.empty()) return std::nullopt;
  const std::string* order_code = text_member(*parameters, "orderKey");
  if (!order_code) order_code = text_member(*parameters, "orderCode");
  return broker::event::OrderRejection{order_code ? *order_code : std::string(),
                                       text_member_or_empty(*parameters, "symbol"), std::move(reason)};
}

// Each rejection kept is also written as a plain line, whether debugging is on or not. A
// log without any gives nothing, which leaves the message Unknown.
std::optional<WsMessage> rejections_of(const nlohmann::json& body, const MessageInput& input) {
  if (!body.is_array()) return std::nullopt;
  std::vector<broker::event::OrderRejection> rejections;
  for (const auto& entry : body) {
    auto rejection = rejection_of(entry);
    if (!rejection) continue;
    input.hooks.lines("[ws] ORDER REJECTED: symbol=" + text::line_safe(rejection->symbol) +
                      " reason=" + text::line_safe(rejection->reason));
    rejections.push_back(std::move(*rejection));
  }
  if (rejections.empty()) return std::nullopt;
  return message::OrderRejectReasons{std::move(rejections)};
}

}  // namespace

template <>
std::optional<WsMessage> decode_trade_log(const nlohmann::json& body, const MessageInput& input) {
  return rejections_of(body, input);
}

// Its lines must be written once, and only for a piece that reads in full: the envelope is
// read as a tree instead.
template <>
std::optional<WsMessage> decode_trade_log(model::DocValue&, const MessageInput&) {
  return std::nullopt;
}

}  // namespace kestrune::dxtrade::push
