/*
 * Builds the two connectors: dxTrade goes through its own connect, and Interactive Brokers always
 * fails with a config error.
 */
#include "connection/product_connectors.h"

#include "dxtrade/connect/dxtrade_connect.h"

namespace kestrune::connection {

app::BrokerConnectors product_connectors(config::CredentialBackend& credentials,
                                         dxtrade::connect::DxTradeConnectSettings dxtrade_settings) {
  return {
      .dxtrade =
          [&credentials, dxtrade_settings = std::move(dxtrade_settings)](const config::Config& config) {
            return dxtrade::connect::dxtrade_connect(config, credentials, dxtrade_settings);
          },
      .ibkr = [](const config::Config&) -> broker::Result<state::ConnectResult> {
        return std::unexpected(broker::BrokerError::config("Interactive Brokers is not available in this build"));
      },
  };
}

}  // namespace kestrune::connection
