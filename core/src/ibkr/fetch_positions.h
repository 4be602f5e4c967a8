#pragma once
// The positions of one account.
#include <optional>
#include <string>
#include <vector>

#include "ibkr/tws_api.h"
#include "log/line_sink.h"
#include "model/position.h"
#include "tws/tws_error.h"

namespace kestrune::ibkr {

// The account's positions as TWS lists them up to its end marker, which alone gives an empty
// list. A refused request, or replies that end before the marker (nothing within the time
// limit, the connection closed, TWS's error), give the error instead: a list read part-way
// is no report of the account, and shown as one it would make positions look closed.
tws::TwsResult<std::vector<model::Position>> fetch_positions(TwsApi& client, const std::string& account_id);

// The same for the callers that report a failure only on `lines`: none, and one line
// "[ibkr] failed to fetch positions: " with the error's text.
std::optional<std::vector<model::Position>> fetch_positions_or_line(TwsApi& client, const std::string& account_id,
                                                                    const log::LineSink& lines);

}  // namespace kestrune::ibkr
