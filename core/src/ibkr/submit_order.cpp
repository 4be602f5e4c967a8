#include "ibkr/submit_order.h"

namespace kestrune::ibkr {

broker::Result<std::string> submit_order(const IbkrBroker& broker, const tws::ContractSpec& contract,
                                         tws::OrderSpec order) {
  order.account = broker.account_id();
  auto client = broker.current_client();
  if (!client) return std::unexpected(client.error());
  const auto order_id = (*client)->next_order_id();
  if (!order_id) return std::unexpected(broker::BrokerError::config("Failed to place order: " + order_id.error().text));
  if (auto sent = (*client)->place_order(*order_id, contract, order); !sent) {
    return std::unexpected(broker::BrokerError::config("Failed to place order: " + sent.error().text));
  }
  return "Order " + std::to_string(*order_id) + " submitted";
}

}  // namespace kestrune::ibkr
