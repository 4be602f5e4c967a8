#include "order_log/order_logger.h"

#include <pthread.h>

#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#include "log/stderr_line.h"
#include "order_log/order_log_database.h"
#include "order_log/order_log_writer.h"

namespace kestrune::order_log {
namespace {

// The next orders to write; nothing after Shutdown or once the channel has closed. While
// rows are kept, the wait ends at their retry time to write them again; otherwise the
// logger has nothing else to do and waits as long as it takes (in long slices: the channel
// receives only with a limit).
std::optional<app::OrderLogOrders> next_orders(broker::Receiver<app::OrderLogMessage>& messages,
                                               OrderLogWriter& writer) {
  while (true) {
    const auto retry_at = writer.retry_time();
    auto message = messages.recv_for(retry_at ? *retry_at - std::chrono::steady_clock::now()
                                              : std::chrono::steady_clock::duration(std::chrono::hours(1)));
    if (message) {
      if (auto* orders = std::get_if<app::OrderLogOrders>(&*message)) return std::move(*orders);
      return std::nullopt;
    }
    if (message.error() == broker::RecvError::Closed) return std::nullopt;
    if (retry_at && std::chrono::steady_clock::now() >= *retry_at) writer.retry();
  }
}

}  // namespace

void run_order_logger(const std::filesystem::path& db_path, broker::Receiver<app::OrderLogMessage> messages,
                      const app::OrderLogDeadline& deadline, const OrderLogSettings& settings) {
  // Declared before the database so that it is released after the database has closed.
  broker::Receiver<app::OrderLogMessage> inbox = std::move(messages);
  auto database = OrderLogDatabase::open(db_path, settings, deadline);
  if (!database) {
    log::write_stderr_line("[order-logger] thread error: " + database.error());
    return;
  }
  log::write_stderr_line("[order-logger] started, db=" + db_path.string());
  OrderLogWriter writer(*database, settings);
  while (auto orders = next_orders(inbox, writer)) writer.write(*orders);
  writer.finish();
  log::write_stderr_line("[order-logger] shutting down");
}

std::expected<app::OrderLogSender, std::string> start_order_logger(std::filesystem::path db_path,
                                                                   const OrderLogSettings& settings) {
  auto [channel, receiver] = broker::make_channel<app::OrderLogMessage>();
  app::OrderLogSender sender{std::move(channel)};
  try {
    std::thread logger([db_path = std::move(db_path), receiver = std::move(receiver), deadline = sender.deadline,
                        settings]() mutable {
      // The top of the thread: what escapes would end the whole program.
      try {
        run_order_logger(db_path, std::move(receiver), *deadline, settings);
      } catch (const std::exception& error) {
        log::write_stderr_line(std::string("[order-logger] thread error: ") + error.what());
      }
    });
    // Named before this returns, so the name is there for as long as the thread is.
    pthread_setname_np(logger.native_handle(), "order-logger");
    logger.detach();
  } catch (const std::system_error& error) {
    // The lambda and the receiver in it are gone; the sender goes with this return.
    return std::unexpected("Failed to spawn order-logger thread: " + error.code().message());
  }
  return sender;
}

}  // namespace kestrune::order_log
