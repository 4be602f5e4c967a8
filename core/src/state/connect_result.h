#pragma once
// What a broker's connect hands the desktop application: the account state filled by the
// initial snapshot, the shared broker handle, and the one-shot start of its event stream.
#include <memory>

#include "broker/broker.h"
#include "broker/stream_starter.h"
#include "state/app_state.h"

namespace kestrune::state {

// Whether the snapshot's position list of the current account reports its positions.
enum class SnapshotPositions {
  Reported,
  // The connect could not read them: the state's empty list stands for none known yet, not
  // for a flat account.
  Unread,
};

struct ConnectResult {
  AppState state;
  std::shared_ptr<broker::Broker> broker;
  broker::StreamStarter starter;
  SnapshotPositions positions = SnapshotPositions::Reported;
};

}  // namespace kestrune::state
