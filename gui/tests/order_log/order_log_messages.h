#pragma once
// What a test sends the order logger, and the JSON text the logger writes for an order.
#include <string>
#include <utility>
#include <vector>

#include "app/order_log_message.h"
#include "broker/channel.h"
#include "model/order.h"
#include "text/json_writer.h"

namespace kestrune::order_log {

// A channel holding `messages` whose senders are all gone: after them the logger sees the
// channel closed.
inline broker::Receiver<app::OrderLogMessage> channel_with(std::vector<app::OrderLogMessage> messages) {
  auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();
  for (app::OrderLogMessage& message : messages) sender.send(std::move(message));
  return std::move(receiver);
}

inline std::string json_of(const model::Order& logged) {
  std::string text;
  text::JsonWriter writer(text);
  model::write_json(writer, logged);
  return text;
}

}  // namespace kestrune::order_log
