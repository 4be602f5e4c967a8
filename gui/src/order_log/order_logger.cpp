#include "order_log/order_logger.h"

#include <pthread.h>

#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#include "log/stderr_line.h"
#include "order_log/order_log_writer.h"

namespace kestrune::order_log {
namespace {

// The next orders to write; nothing once the orders queued before and after Shutdown are
// taken, once the channel has closed or once the file has refused the setup for good.
// Messages that wait come first; once none does, the writer has caught up. While rows are
// kept, the wait ends at their retry time to write them again; otherwise the logger has
// nothing else to do and waits as long as it takes (in long slices: the channel receives
// only with a limit).
std::optional<app::OrderLogOrders> next_orders(broker::Receiver<app::OrderLogMessage>& messages,
                                               OrderLogWriter& writer) {
  while (!writer.refusal()) {
    auto message = messages.recv_for(std::chrono::nanoseconds::zero());
    if (!message && message.error() == broker::RecvError::Timeout) {
      writer.caught_up();
      const auto retry_at = writer.retry_time();
      message = messages.recv_for(retry_at ? *retry_at - std::chrono::steady_clock::now()
                                           : std::chrono::steady_clock::duration(std::chrono::hours(1)));
    }
    if (message) {
      if (auto* orders = std::get_if<app::OrderLogOrders>(&*message)) return std::move(*orders);
      // Shutdown. Orders may still come after it (a connect not stored yet when the window's
      // close ended its logger): those that came are written or named with the rest, and
      // those sent from now on are turned away at the sender, for the close to name.
      messages.stop_taking();
      continue;
    }
    if (message.error() == broker::RecvError::Closed) return std::nullopt;
    if (const auto retry_at = writer.retry_time(); retry_at && std::chrono::steady_clock::now() >= *retry_at) {
      writer.retry();
    }
  }
  return std::nullopt;
}

// The log from its turn to its end.
void write_log(OrderLogWriter& writer, broker::Receiver<app::OrderLogMessage>& messages, app::OrderLogRelay& relay,
               app::OrderLogRelay::Ticket ticket, const WriteStop& stop) {
  writer.take_over(relay.wait_for_turn(ticket));
  while (auto orders = next_orders(messages, writer)) writer.write(*orders);
  // Nothing more comes, but the file may take the kept rows yet.
  while (!stop() && writer.keeps_rows() && !writer.refusal()) {
    relay.wait(ticket, *writer.retry_time());
    writer.retry();
  }
  writer.caught_up();
}

// A refused file takes nothing more: the orders waiting in the channel, and those sent from
// now on, are turned away, for the window's close to name.
void turn_away_waiting(broker::Receiver<app::OrderLogMessage>& messages, app::OrderLogRelay& relay,
                       app::OrderLogRelay::Ticket ticket) {
  messages.stop_taking();
  while (auto message = messages.recv_for(std::chrono::nanoseconds::zero())) {
    if (const auto* orders = std::get_if<app::OrderLogOrders>(&*message)) {
      relay.turn_away(ticket, orders->orders.size());
    }
  }
}

}  // namespace

void run_order_logger(const std::filesystem::path& db_path, broker::Receiver<app::OrderLogMessage> messages,
                      app::OrderLogRelay& relay, app::OrderLogRelay::Ticket ticket,
                      const app::OrderLogSettings& settings) {
  // Declared before the database so that it is released after the database has closed.
  broker::Receiver<app::OrderLogMessage> inbox = std::move(messages);
  const WriteStop stop = [&relay, ticket] { return relay.must_stop(ticket); };
  try {
    const std::shared_ptr<app::UnwrittenRows> unwritten = relay.unwritten_rows(ticket);
    OrderLogWriter writer(db_path, settings, stop, *unwritten);
    // Refused at the start, it has taken nothing over: what earlier loggers left stays for
    // the next one.
    if (writer.start()) write_log(writer, inbox, relay, ticket, stop);
    const auto& refusal = writer.refusal();
    if (refusal) {
      log::write_stderr_line("[order-logger] thread error: " + *refusal);
      turn_away_waiting(inbox, relay, ticket);
    }
    // Named while the file is still open: closing it may take long (a checkpoint on a slow
    // disk), and the window's close ends the process when its limit has passed.
    relay.hand_over(ticket, writer.take_backlog());
    // A refused file ends the log with its thread-error line instead.
    if (!refusal) log::write_stderr_line("[order-logger] shutting down");
  } catch (...) {
    relay.leave(ticket);
    throw;
  }
  relay.leave(ticket);
}

std::expected<app::OrderLogSender, std::string> start_order_logger(std::filesystem::path db_path,
                                                                   std::shared_ptr<app::OrderLogRelay> relay,
                                                                   const app::OrderLogSettings& settings) {
  auto [channel, receiver] = broker::make_channel<app::OrderLogMessage>();
  // Joined here, so the loggers' order is the order of the connects that started them, and
  // the window's close ends this logger from now on, also before its connection is stored.
  app::OrderLogSender sender{.channel = std::move(channel), .relay = relay};
  const app::OrderLogRelay::Ticket ticket = relay->join(
      [shutdown = broker::WeakSender(sender.channel)] { (void)shutdown.send(app::OrderLogShutdown{}); },
      sender.unwritten);
  try {
    std::thread logger([db_path = std::move(db_path), receiver = std::move(receiver), relay, ticket,
                        settings]() mutable {
      // The top of the thread: what escapes would end the whole program.
      try {
        run_order_logger(db_path, std::move(receiver), *relay, ticket, settings);
      } catch (const std::exception& error) {
        log::write_stderr_line(std::string("[order-logger] thread error: ") + error.what());
      }
    });
    // Named before this returns, so the name is there for as long as the thread is.
    pthread_setname_np(logger.native_handle(), "order-logger");
    logger.detach();
  } catch (const std::system_error& error) {
    relay->leave(ticket);
    // The lambda and the receiver in it are gone; the channel goes with this return.
    return std::unexpected("Failed to spawn order-logger thread: " + error.code().message());
  }
  return sender;
}

}  // namespace kestrune::order_log
