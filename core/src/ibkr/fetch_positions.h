#pragma once
// The positions of one account.
#include <string>
#include <vector>

#include "ibkr/tws_api.h"
#include "log/line_sink.h"
#include "model/position.h"

namespace kestrune::ibkr {

// Never fails: a refused request gives an empty list and one line on `lines`; a reply
// stream that ends early gives the positions read so far.
std::vector<model::Position> fetch_positions(TwsApi& client, const std::string& account_id,
                                             const log::LineSink& lines = log::stderr_line_sink());

}  // namespace kestrune::ibkr
