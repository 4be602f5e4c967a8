#pragma once
// The order log under a busy account: the real program connected to the demo market while
// the account holds `earlier_orders` orders and one more is placed and filled each second
// (or as set below), quotes and metrics every `tick`.
// Every orders push carries the whole list, which the program hands to its order log. Each
// second the run samples the program's memory and its WebKit processes', the order versions the market has pushed,
// the rows in orders.db and the rows the log wrote in that second, and prints how far the
// log trails the pushes, how many rows each push cost and whether the memory grows.
//
// With an outage, another connection holds orders.db locked for 15 s from that time into
// the run, and 5 s into the lock the program is disconnected and connected again (no order
// is placed meanwhile, so the program sees every version the market makes); at the end the
// run counts the table against every version the market made.
#include <chrono>
#include <optional>

namespace kestrune::bench {

struct OrderLogLoad {
  std::chrono::seconds duration;
  int earlier_orders = 1000;
  // Quotes and metrics every `tick`, one order placed and filled every `order_interval`.
  std::chrono::milliseconds tick{100};
  std::chrono::seconds order_interval{1};
  std::optional<std::chrono::seconds> outage_at;
};

// The process's exit status: 0 after the table, 1 when the program could not be run.
int run_order_log_load(const OrderLogLoad& load);

}  // namespace kestrune::bench
