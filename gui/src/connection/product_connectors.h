#pragma once
// The broker connects the program uses, behind the seam the connect command calls.
#include "app/broker_connectors.h"
#include "config/credential_backend.h"
#include "dxtrade/connect/connect_settings.h"

namespace kestrune::connection {

// dxTrade through its real connect with the login from `credentials` (which must outlive
// every connect). Interactive Brokers answers that it is not available in this build.
app::BrokerConnectors product_connectors(config::CredentialBackend& credentials,
                                         dxtrade::connect::DxTradeConnectSettings dxtrade_settings = {});

}  // namespace kestrune::connection
