#pragma once
// The blocking half of a refresh: the broker's positions and orders read afresh, and the
// trading day's order history asked for (it arrives later as broker events).
#include <optional>
#include <vector>

#include "broker/broker.h"
#include "log/line_sink.h"
#include "model/order.h"
#include "model/position.h"

namespace kestrune::refresh {

using log::LineSink;

// What the broker answered; an absent list is a call that failed.
struct RefreshResult {
  std::optional<std::vector<model::Position>> positions;
  std::optional<std::vector<model::Order>> orders;
};

// The three broker calls in turn; each failure becomes one line and nothing else. The
// history window ends after the two lists were read and starts at US Eastern midnight.
RefreshResult run_refresh(broker::Broker& broker, const LineSink& lines);

}  // namespace kestrune::refresh
