#pragma once
// How connect reaches a broker, by the broker type the settings name. The program puts the
// real connects here; tests put fakes behind the same seam.
#include <functional>

#include "broker/error.h"
#include "config/config.h"
#include "state/connect_result.h"

namespace kestrune::app {

// Connects with the settings held in memory (which never carry the login). Blocking.
using BrokerConnector = std::function<broker::Result<state::ConnectResult>(const config::Config& config)>;

struct BrokerConnectors {
  BrokerConnector dxtrade;
  BrokerConnector ibkr;
};

}  // namespace kestrune::app
