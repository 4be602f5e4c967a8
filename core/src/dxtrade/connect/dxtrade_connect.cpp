/*
 * Runs establish_session and packs its results into a ConnectResult. That result holds the state,
 * a DxTradeBroker built from the session, the stock route and a shared AccountIdSlot, and a push
 * stream starter that takes the socket, the frames and the push settings.
 */
#include "dxtrade/connect/dxtrade_connect.h"

#include <memory>

#include "dxtrade/connect/dxtrade_session_setup.h"
#include "dxtrade/dxtrade_broker.h"
#include "dxtrade/push_connection/reader_thread.h"

namespace kestrune::dxtrade::connect {

broker::Result<state::ConnectResult> dxtrade_connect(const config::Config& config,
                                                     config::CredentialBackend& credentials,
                                                     const DxTradeConnectSettings& settings) {
  auto established = establish_session(config, credentials, settings);
  // Any failure of the session setup is returned as it is, and nothing is built.
  if (!established) return std::unexpected(established.error());
  auto broker = std::make_shared<DxTradeBroker>(std::move(established->session), std::move(established->stock_route),
                                                std::make_shared<AccountIdSlot>(std::move(established->account_id)));
  return state::ConnectResult{std::move(established->state), std::move(broker),
                              push_connection::push_stream_starter(std::move(established->socket),
                                                                   std::move(established->frames), settings.push)};
}

}  // namespace kestrune::dxtrade::connect
