#pragma once
// The dxTrade connect: from the user's settings to a live connection, handed to the desktop
// application as the account state, the shared broker and the start of its event stream.
#include "broker/error.h"
#include "config/config.h"
#include "config/credential_backend.h"
#include "dxtrade/connect/connect_settings.h"
#include "state/connect_result.h"

namespace kestrune::dxtrade::connect {

// Runs the whole connect on the caller's thread (see establish_session). The broker works
// on the session and the account established here; the starter owns the push socket and
// starts the push reader thread on it.
broker::Result<state::ConnectResult> dxtrade_connect(const config::Config& config,
                                                     config::CredentialBackend& credentials,
                                                     const DxTradeConnectSettings& settings = {});

}  // namespace kestrune::dxtrade::connect
