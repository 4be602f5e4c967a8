#pragma once
// The IBKR connect: from the user's settings to a TWS connection, handed to the desktop
// application as the account state of the initial snapshot, the shared broker and the
// start of its event stream.
#include "config/config.h"
#include "ibkr/connect_settings.h"
#include "state/connect_result.h"

namespace kestrune::ibkr {

// Blocks on the caller's thread. A live current account is refused, before anything is
// fetched, unless the configuration allows live trading. After a failure nothing of the
// attempt survives but the used client id.
broker::Result<state::ConnectResult> ibkr_connect(const config::Config& config,
                                                  const IbkrConnectSettings& settings = {});

}  // namespace kestrune::ibkr
