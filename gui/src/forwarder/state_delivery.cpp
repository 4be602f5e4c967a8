/*
 * Marks the states after price updates, account metrics and instrument lists as ones the forwarder
 * may replace with a later state.
 */
#include "forwarder/state_delivery.h"

#include <variant>

namespace kestrune::forwarder {

bool state_may_give_way(const broker::BrokerEvent& event) {
  return std::holds_alternative<broker::event::PriceUpdate>(event) ||
         std::holds_alternative<broker::event::AccountMetrics>(event) ||
         std::holds_alternative<broker::event::Instruments>(event);
}

}  // namespace kestrune::forwarder
