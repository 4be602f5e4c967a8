#pragma once
// The adapter's TWS API over a real TWS client connection.
#include <cstdint>
#include <memory>
#include <string_view>

#include "ibkr/tws_api.h"
#include "tws/settings.h"

namespace kestrune::ibkr {

tws::TwsResult<std::shared_ptr<TwsApi>> connect_tws_client(std::string_view address, std::int32_t client_id,
                                                           const tws::Settings& settings);

}  // namespace kestrune::ibkr
