/*
 * Wraps the stream parts in a StreamStarter. Calling it creates the event channel and moves the
 * parts and the sender into a new polling thread, then returns the receiver together with that
 * thread's handle. A thread the system refuses to create becomes a config error instead of an
 * exception.
 */
#include "ibkr/ibkr_stream_starter.h"

#include <system_error>
#include <thread>

#include "ibkr/position_polling.h"

namespace kestrune::ibkr {

broker::StreamStarter ibkr_stream_starter(StreamParts parts, EventThreadTimings timings, log::LineSink lines) {
  return broker::StreamStarter(
      [parts = std::move(parts), timings, lines = std::move(lines)]() mutable -> broker::Result<broker::EventStream> {
        auto [sender, receiver] = broker::make_channel<broker::BrokerEvent>();
        try {
          std::thread polling(
              [parts = std::move(parts), sender = std::move(sender), timings, lines = std::move(lines)]() mutable {
                position_polling_thread(std::move(parts), std::move(sender), timings, lines);
              });
          return broker::EventStream{std::move(receiver), std::move(polling)};
        } catch (const std::system_error& failure) {
          return std::unexpected(
              broker::BrokerError::config(std::string("Failed to start the IBKR event threads: ") + failure.what()));
        }
      });
}

}  // namespace kestrune::ibkr
