#pragma once
// Which states the forwarder may leave out: the page shows quotes, metrics and instruments
// as they stand now, so the state after such a change may give way to the state after the
// next event; it keeps every order (and the positions and accounts it lists) it has seen
// from each state, so the state after any other change is sent.
#include "broker/event.h"

namespace kestrune::forwarder {

bool state_may_give_way(const broker::BrokerEvent& event);

}  // namespace kestrune::forwarder
