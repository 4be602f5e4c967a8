#pragma once
// How the IBKR connect reaches TWS, where its lines go and how its starter's thread waits;
// tests replace the connection with a scripted one and shorten the waits.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "ibkr/tws_api.h"
#include "log/line_sink.h"
#include "tws/settings.h"

namespace kestrune::ibkr {

using TwsConnector =
    std::function<tws::TwsResult<std::shared_ptr<TwsApi>>(std::string_view address, std::int32_t client_id)>;

struct IbkrConnectSettings {
  tws::Settings tws;
  // Empty: the real TWS client with `tws`.
  TwsConnector connector;
  log::LineSink lines = log::stderr_line_sink();
  // How often the started thread looks at the shutdown flag.
  std::chrono::milliseconds shutdown_check{100};
};

}  // namespace kestrune::ibkr
