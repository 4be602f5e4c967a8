// The decoders of LADDER and TIME_AND_SALE: the books and prints as read, every one kept;
// which of them become events is decided when the message is turned into events.
#include <utility>

#include "dxtrade/push/ladder_wire.h"
#include "dxtrade/push/message_decoders.h"
#include "dxtrade/push/time_and_sale_wire.h"
#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

template <class Body>
std::optional<WsMessage> decode_ladder(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  auto books = model::list_of<model::read_as<LadderBookWire>>(body, context);
  if (!books) return std::nullopt;
  return message::Ladder{std::move(*books)};
}

template <class Body>
std::optional<WsMessage> decode_time_and_sale(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  auto symbols = model::list_of<model::read_as<TimeAndSaleSymbolWire>>(body, context);
  if (!symbols) return std::nullopt;
  return message::TimeAndSale{std::move(*symbols)};
}

template std::optional<WsMessage> decode_ladder(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_ladder(model::DocValue&, const MessageInput&);
template std::optional<WsMessage> decode_time_and_sale(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_time_and_sale(model::DocValue&, const MessageInput&);

}  // namespace kestrune::dxtrade::push
