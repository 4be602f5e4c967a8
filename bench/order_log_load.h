#pragma once
// The order log under a busy account: the real program connected to the demo market while
// the account holds `earlier_orders` orders and one more is placed and filled each second.
// Every orders push carries the whole list, which the program hands to its order log. Each
// second the run samples the program's memory, the order versions the market has pushed,
// the rows in orders.db and the rows the log wrote in that second, and prints how far the
// log trails the pushes, how many rows each push cost and whether the memory grows.
#include <chrono>

namespace kestrune::bench {

// The process's exit status: 0 after the table, 1 when the program could not be run.
int run_order_log_load(std::chrono::seconds duration, int earlier_orders);

}  // namespace kestrune::bench
