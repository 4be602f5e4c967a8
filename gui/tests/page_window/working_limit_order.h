#pragma once
// A working limit order of the sample account, as the window tests list them by the hundred.
#include <cstdio>
#include <string>

#include "model/order.h"

namespace kestrune::page_window {

// BUY 100 AAPL at 150, placed `seconds` after `hour` o'clock on the sample day.
inline model::Order working_limit_order(const std::string& key, int hour, int seconds) {
  char time[40];
  std::snprintf(time, sizeof time, "2026-03-02T%02d:%02d:%02d.000+0000", hour + seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  model::Order order;
  order.account = "D1001";
  order.order_id = key;
  order.order_chain_id = key;
  order.instrument = "AAPL";
  order.side = "BUY";
  order.order_type = "LIMIT";
  order.status = "WORKING";
  order.quantity = 100.0;
  order.limit_price = 150.0;
  order.transaction_time = time;
  return order;
}

}  // namespace kestrune::page_window
