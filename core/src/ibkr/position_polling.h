#pragma once
// The position polling thread: starts the order stream and P&L threads, then sends the
// positions of the current account every polling cycle until disconnect.
#include "broker/channel.h"
#include "broker/event.h"
#include "ibkr/event_thread_timings.h"
#include "ibkr/ibkr_stream_starter.h"
#include "log/line_sink.h"

namespace kestrune::ibkr {

// The thread's body. It hands the subscriptions of `parts` and copies of `events` to the two
// threads it starts and never joins them. It ends when the shutdown flag is found set, when a
// cycle finds the client slot empty, or when a send fails; then it writes its exit line.
void position_polling_thread(StreamParts parts, broker::Sender<broker::BrokerEvent> events, EventThreadTimings timings,
                             const log::LineSink& lines);

}  // namespace kestrune::ibkr
