#pragma once
// The order logger: one thread that owns the "orders.db" connection and writes every order
// version it is sent, one committed row each.
#include <expected>
#include <filesystem>
#include <string>

#include "app/order_log_sender.h"
#include "broker/channel.h"
#include "order_log/order_log_settings.h"

namespace kestrune::order_log {

// The thread's body: sets the database up, then writes messages until Shutdown or until
// every sender is gone, keeping the rows the file does not take until it does; at the end
// the kept rows get a last try. Its lines go to standard error. Once `deadline` has passed,
// a write no longer waits for a lock. The receiving end is released only after the database
// has closed, so a sender that finds it gone knows that every write has ended.
void run_order_logger(const std::filesystem::path& db_path, broker::Receiver<app::OrderLogMessage> messages,
                      const app::OrderLogDeadline& deadline, const OrderLogSettings& settings = {});

// Starts the detached thread "order-logger" on a new channel and hands back its sending
// end, with nothing yet queued, or "Failed to spawn order-logger thread: " and the
// system's reason.
std::expected<app::OrderLogSender, std::string> start_order_logger(std::filesystem::path db_path,
                                                                   const OrderLogSettings& settings = {});

}  // namespace kestrune::order_log
