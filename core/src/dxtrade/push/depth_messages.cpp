// The decoders of LADDER and TIME_AND_SALE: the books and prints as read, every one kept;
// which of them become events is decided when the message is turned into events.
#include <utility>

#include "dxtrade/push/ladder_wire.h"
#include "dxtrade/push/message_decoders.h"
#include "dxtrade/push/time_and_sale_wire.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

std::optional<WsMessage> decode_ladder(const nlohmann::json& body, const MessageInput&) {
  model::ReadContext context;
  auto books = model::list_of<LadderBookWire::read>(body, context);
  if (!books) return std::nullopt;
  return message::Ladder{std::move(*books)};
}

std::optional<WsMessage> decode_time_and_sale(const nlohmann::json& body, const MessageInput&) {
  model::ReadContext context;
  auto symbols = model::list_of<TimeAndSaleSymbolWire::read>(body, context);
  if (!symbols) return std::nullopt;
  return message::TimeAndSale{std::move(*symbols)};
}

}  // namespace kestrune::dxtrade::push
