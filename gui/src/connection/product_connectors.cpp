#include "connection/product_connectors.h"

#include "dxtrade/connect/dxtrade_connect.h"
#include "ibkr/ibkr_connect.h"

namespace kestrune::connection {

app::BrokerConnectors product_connectors(config::CredentialBackend& credentials,
                                         dxtrade::connect::DxTradeConnectSettings dxtrade_settings,
                                         ibkr::IbkrConnectSettings ibkr_settings) {
  return {
      .dxtrade =
          [&credentials, dxtrade_settings = std::move(dxtrade_settings)](const config::Config& config) {
            return dxtrade::connect::dxtrade_connect(config, credentials, dxtrade_settings);
          },
      .ibkr = [ibkr_settings = std::move(ibkr_settings)](
                  const config::Config& config) { return ibkr::ibkr_connect(config, ibkr_settings); },
  };
}

}  // namespace kestrune::connection
