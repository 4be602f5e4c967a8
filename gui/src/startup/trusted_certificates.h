#pragma once
// The certificates the program's broker connections trust.
#include "dxtrade/connect/connect_settings.h"

namespace kestrune::startup {

// dxTrade connect settings whose HTTPS requests and push socket both trust the PEM file
// named by SSL_CERT_FILE, when it is set and not empty, instead of the system's
// certificates. libcurl does not read the variable by itself. Peer and host name are
// verified either way.
dxtrade::connect::DxTradeConnectSettings dxtrade_settings_from_environment();

}  // namespace kestrune::startup
