#pragma once
// How the IBKR connect reaches TWS, where its lines go and the pace of its event threads;
// tests replace the connection with a scripted one and shorten the waits.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "ibkr/event_thread_timings.h"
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
  EventThreadTimings threads;
};

}  // namespace kestrune::ibkr
