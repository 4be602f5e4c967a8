#pragma once
// The open orders of every account of the login.
#include <vector>

#include "ibkr/tws_api.h"
#include "log/line_sink.h"
#include "model/order.h"

namespace kestrune::ibkr {

// Never fails: a refused request gives an empty list and one line on `lines`. Each open
// order takes the latest status that arrived before it; one order per open-order message.
std::vector<model::Order> fetch_open_orders(TwsApi& client, const log::LineSink& lines = log::stderr_line_sink());

}  // namespace kestrune::ibkr
