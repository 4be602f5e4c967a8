#pragma once
// The broker connects the program uses, behind the seam the connect command calls.
#include "app/broker_connectors.h"
#include "config/credential_backend.h"
#include "dxtrade/connect/connect_settings.h"
#include "ibkr/connect_settings.h"

namespace kestrune::connection {

// dxTrade through its real connect with the login from `credentials` (which must outlive
// every connect); Interactive Brokers through its real connect to TWS or IB Gateway.
app::BrokerConnectors product_connectors(config::CredentialBackend& credentials,
                                         dxtrade::connect::DxTradeConnectSettings dxtrade_settings = {},
                                         ibkr::IbkrConnectSettings ibkr_settings = {});

}  // namespace kestrune::connection
