#include "forwarder/state_delivery.h"

#include <variant>

namespace kestrune::forwarder {

app::StateDelivery state_delivery_after(const broker::BrokerEvent& event) {
  const bool as_it_stands = std::holds_alternative<broker::event::PriceUpdate>(event) ||
                            std::holds_alternative<broker::event::AccountMetrics>(event) ||
                            std::holds_alternative<broker::event::Instruments>(event);
  return as_it_stands ? app::StateDelivery::latest : app::StateDelivery::each;
}

}  // namespace kestrune::forwarder
