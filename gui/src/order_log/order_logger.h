#pragma once
// The order logger: one thread for each connection that owns its "orders.db" connection and
// writes every order version it is sent, one committed row each, in turn with the loggers
// of the other connections.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/order_log_relay.h"
#include "app/order_log_sender.h"
#include "app/order_log_settings.h"
#include "broker/channel.h"

namespace kestrune::order_log {

// The thread's body for the logger that joined `relay` as `ticket`: sets the database up,
// takes over what the loggers before it left unwritten once they have ended, then writes
// messages until Shutdown, and those queued after it, or until every sender is gone,
// keeping the rows the file does not take until it does. A setup the file may get over (a
// folder or file it cannot open yet, a full disk, a lock, a read-only file) is tried again
// while the rows wait; a setup the file refuses for good (a file that is no database, or
// whose `orders` is not this program's table), at the start or at a later try, ends the
// logger at once with its thread-error line, and the file is left as it was; the versions
// waiting in its channel then, and those sent to it after, are turned away for the window's
// close to name. Shut down with rows kept, it goes on trying them until they are written, a
// later logger takes them over, or the window's close passes its deadline; then what nobody
// takes is named as lost, before the file closes, as are the rows kept when a later try is
// refused.
// Its lines go to standard error. It leaves the relay only after its database has closed
// and its last line is written, so a logger that has left has ended every write.
void run_order_logger(const std::filesystem::path& db_path, broker::Receiver<app::OrderLogMessage> messages,
                      app::OrderLogRelay& relay, app::OrderLogRelay::Ticket ticket,
                      const app::OrderLogSettings& settings = {});

// Joins `relay`, which can end the logger from then on, and starts the detached thread
// "order-logger" on a new channel; hands back its sending end, with nothing yet queued, or
// "Failed to spawn order-logger thread: " and the system's reason.
std::expected<app::OrderLogSender, std::string> start_order_logger(std::filesystem::path db_path,
                                                                   std::shared_ptr<app::OrderLogRelay> relay,
                                                                   const app::OrderLogSettings& settings = {});

}  // namespace kestrune::order_log
