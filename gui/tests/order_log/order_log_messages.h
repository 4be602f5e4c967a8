#pragma once
// What a test sends the order logger, and the JSON text the logger writes for an order.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/order_log_message.h"
#include "broker/channel.h"
#include "model/order.h"
#include "text/json_writer.h"

namespace kestrune::order_log {

// An order of AAPL as the tests log it: its id, version and status.
inline model::Order logged_order(std::optional<std::string> id, std::optional<std::int64_t> version = 1,
                                 std::string status = "WORKING") {
  model::Order made;
  made.order_id = std::move(id);
  made.version = version;
  made.instrument = "AAPL";
  made.status = std::move(status);
  return made;
}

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
