#include "ibkr/position_polling.h"

#include <system_error>
#include <thread>

#include "ibkr/fetch_positions.h"
#include "ibkr/order_update_stream.h"
#include "ibkr/pnl_stream.h"

namespace kestrune::ibkr {
namespace {

// False when the system refuses another thread; the body and what it holds are released.
template <class Body>
bool start_detached(Body body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void position_poll_loop(const IbkrBroker& broker, const std::atomic<bool>& shutdown,
                        const broker::Sender<broker::BrokerEvent>& events, const EventThreadTimings& timings,
                        const log::LineSink& lines) {
  for (;;) {
    // The flag is tested before each slice only: a cycle that reached its request still sends.
    for (int slice = 0; slice < timings.poll_slices; ++slice) {
      if (shutdown.load()) return;
      std::this_thread::sleep_for(timings.poll_slice);
    }
    const auto client = broker.current_client();
    if (!client) return;
    // Read every cycle, so the cycle after an account switch polls the new account.
    std::string account_id = broker.account_id();
    const auto requested_at = timings.clock();
    // Sent also when empty: the account is flat. A failed fetch sends nothing, so the positions
    // stay as last reported until a later cycle reads them whole.
    auto positions = fetch_positions_or_line(**client, account_id, lines);
    if (!positions) continue;
    if (!events.send(broker::event::Positions{std::move(account_id), std::move(*positions), requested_at})) return;
  }
}

}  // namespace

void position_polling_thread(StreamParts parts, broker::Sender<broker::BrokerEvent> events, EventThreadTimings timings,
                             const log::LineSink& lines) {
  const bool started =
      start_detached([order = OrderStreamParts{parts.broker, parts.shutdown, events, std::move(parts.order_updates)},
                      idle_sleep = timings.order_idle_sleep,
                      lines]() mutable { order_stream_thread(std::move(order), idle_sleep, lines); }) &&
      start_detached([pnl = PnlStreamParts{parts.broker, events, std::move(parts.pnl)}, lines]() mutable {
        pnl_stream_thread(std::move(pnl), lines);
      });
  if (started) position_poll_loop(*parts.broker, *parts.shutdown, events, timings, lines);
  log::write_line(lines, "[ibkr] position polling thread exited");
}

}  // namespace kestrune::ibkr
