// The labels of IBKR's contracts read whole in the positions and orders tables, laid out by
// the real window in its own fonts: an option's local symbol and type, and a share held in
// another currency under the symbol of its US listing.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "broker/event.h"
#include "page_window_fixture.h"
#include "probed_page.h"
#include "working_limit_order.h"

namespace kestrune::page_window {
namespace {

using namespace std::chrono_literals;

model::Contract written_call() {
  return model::Contract{
      .security_type = "OPT", .local_symbol = "AAPL  270115C00150000", .contract_id = 700001, .currency = "USD"};
}

model::Contract home_listing() {
  return model::Contract{
      .security_type = "STK", .local_symbol = "AAPL", .contract_id = 38709539, .exchange = "TSE", .currency = "CAD"};
}

model::Position held(double quantity, model::Contract contract) {
  model::Position position;
  position.account_id = "D1001";
  position.symbol = "AAPL";
  position.quantity = quantity;
  position.contract = std::move(contract);
  return position;
}

// A working sell of 5 at 3.10 of `contract`, as the orders table lists it.
model::Order working_sell(const std::string& key, model::Contract contract) {
  model::Order order = working_limit_order(key, 14, 29 * 60 + 58);
  order.side = "SELL";
  order.quantity = 5.0;
  order.limit_price = 3.1;
  order.contract = std::move(contract);
  return order;
}

TEST_F(PageWindow, ContractLabelsReadWholeInThePositionsAndOrdersTables) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_probe_input = {{"labels", {"AAPL  270115C00150000 OPT", "AAPL CAD"}}};
  // The broker's reports once connected; its stream stays open while the window is.
  std::jthread reports([this](std::stop_token stop) {
    auto events = events_once_connected(stop);
    if (!events) return;
    events->send(broker::event::Positions{"D1001", {held(-5, written_call()), held(200, home_listing())}});
    events->send(
        broker::event::Orders{"D1001", {working_sell("9001", written_call()), working_sell("9002", home_listing())}});
    while (!stop.stop_requested()) std::this_thread::sleep_for(20ms);
  });
  run(contract_labels_page());
  reports.request_stop();
  ASSERT_FALSE(m_timed_out) << "the probe never finished; it reported " << report("probe failed");
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed");

  const nlohmann::json measured = report("measured");
  for (const char* width : {"window", "smallest"}) {
    for (const char* table : {"positions", "orders"}) {
      const auto& rows = measured.at(width).at(table);
      ASSERT_FALSE(rows.empty()) << width << " " << table;
      for (const auto& row : rows) {
        EXPECT_FALSE(row.at("labelCut").get<bool>()) << width << " " << table << " " << row.dump();
        // A working contract order's status beside its label (the sample's own filled order
        // has a longer status the column never held).
        if (row.at("label") != "AAPL") {
          EXPECT_FALSE(row.at("statusCut").get<bool>()) << width << " " << table << " " << row.dump();
        }
        // Every row one row high: the orders table draws only the rows in view by that.
        EXPECT_EQ(row.at("height"), rows.at(0).at("height")) << width << " " << table << " " << row.dump();
      }
    }
  }
}

}  // namespace
}  // namespace kestrune::page_window
