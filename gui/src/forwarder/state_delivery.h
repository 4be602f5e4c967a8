#pragma once
// How the state after a broker event waits for the page: the page shows quotes, metrics and
// instruments as they stand now, so a newer state may take the place of such a one; it keeps
// every order (and the positions and accounts it lists) it has seen from each state, so the
// state after any other change reaches it.
#include "app/native_events.h"
#include "broker/event.h"

namespace kestrune::forwarder {

app::StateDelivery state_delivery_after(const broker::BrokerEvent& event);

}  // namespace kestrune::forwarder
