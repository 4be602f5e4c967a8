#pragma once
// The order logger run on the test's thread as the program's only logger.
#include <filesystem>

#include "app/order_log_relay.h"
#include "order_log/order_logger.h"

namespace kestrune::order_log {

// Returns once the logger has ended.
inline void run_logger_alone(const std::filesystem::path& db, broker::Receiver<app::OrderLogMessage> messages,
                             const app::OrderLogSettings& settings = {}) {
  app::OrderLogRelay relay;
  run_order_logger(db, std::move(messages), relay, relay.join(), settings);
}

}  // namespace kestrune::order_log
