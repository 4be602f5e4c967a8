#include "ibkr/ibkr_stream_starter.h"

#include <thread>

namespace kestrune::ibkr {

broker::StreamStarter ibkr_stream_starter(StreamParts parts, std::chrono::milliseconds shutdown_check) {
  return broker::StreamStarter(
      [parts = std::move(parts), shutdown_check]() mutable -> broker::Result<broker::EventStream> {
        auto [sender, receiver] = broker::make_channel<broker::BrokerEvent>();
        // The thread keeps the channel and the subscriptions open for the connection's life and
        // ends once disconnect sets the flag; it sends no events of its own yet.
        std::thread thread([parts = std::move(parts), sender = std::move(sender), shutdown_check] {
          while (!parts.shutdown->load()) std::this_thread::sleep_for(shutdown_check);
        });
        return broker::EventStream{std::move(receiver), std::move(thread)};
      });
}

}  // namespace kestrune::ibkr
