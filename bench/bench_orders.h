#pragma once
// A working limit order of the size brokers push, the same for every benchmark that
// handles orders.
#include <string>
#include <vector>

#include "model/order.h"

namespace kestrune::bench {

inline model::Order bench_order(int i) {
  model::Order o;
  o.account = "ACC-1";
  o.order_id = std::to_string(100000 + i);
  o.order_code = "OC" + std::to_string(i);
  o.version = 3;
  o.order_type = "LIMIT";
  o.instrument = "SYM" + std::to_string(i % 300);
  o.status = "WORKING";
  o.final_status = false;
  o.side = i % 2 ? "BUY" : "SELL";
  o.tif = "DAY";
  o.issue_time = "2025-03-05T14:03:07Z";
  o.order_chain_id = o.order_id;
  o.quantity = 100.0;
  o.limit_price = 150.25 + i * 0.01;
  o.filled_quantity = 0.0;
  o.remaining_quantity = 100.0;
  o.legs = std::vector<model::OrderLeg>{{o.instrument, "OPENING", o.limit_price, 1.0, 100.0, 0.0, 100.0, 0.0}};
  return o;
}

}  // namespace kestrune::bench
