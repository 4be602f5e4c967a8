#pragma once
// The account state of the page's shared test fixtures (testing/frontend/fixtures): two
// accounts, metrics, a long and a short position, a filled order with its leg carrying a
// dxTrade server time text, an instrument with borrow fields and a quote; and a short-locate
// offer.
#include <string>
#include <vector>

#include "model/short_locate.h"
#include "state/app_state.h"

namespace kestrune::app::samples {

inline model::Account page_sample_account(std::string id, bool paper, std::string cash_type,
                                          std::vector<std::string> asset_types) {
  model::Account account;
  account.account_code = (paper ? "DEMO-" : "LIVE-") + id.substr(1);
  account.id = std::move(id);
  account.paper_money = paper;
  account.cash_type = std::move(cash_type);
  account.trade_asset_types = std::move(asset_types);
  account.currency = "USD";
  return account;
}

inline model::Position page_sample_position(std::string uid, std::string instrument_id, std::string symbol,
                                            double quantity, double cost_basis) {
  model::Position position;
  position.uid = std::move(uid);
  position.account_id = "D1001";
  position.position_key = model::PositionKey{std::move(instrument_id), symbol};
  position.quantity = quantity;
  position.cost = quantity * cost_basis;
  position.cost_basis = cost_basis;
  position.symbol = std::move(symbol);
  return position;
}

inline model::Order page_sample_order() {
  model::OrderLeg leg;
  leg.instrument = "AAPL";
  leg.position_effect = "OPENING";
  leg.price = 187.5;
  leg.leg_ratio = 1.0;
  leg.quantity = 100.0;
  leg.filled_quantity = 100.0;
  leg.remaining_quantity = 0.0;
  leg.average_price = 187.5;

  model::Order order;
  order.account = "D1001";
  order.order_id = "7001";
  order.order_code = "OC-7001";
  order.version = 3;
  order.client_order_id = "kst-1";
  order.leg_count = 1;
  order.order_type = "LIMIT";
  order.instrument = "AAPL";
  order.status = "COMPLETED";
  order.final_status = true;
  order.side = "BUY";
  order.tif = "DAY";
  order.legs = std::vector<model::OrderLeg>{leg};
  // As a dxTrade server writes its times; the page reads them as they come.
  order.issue_time = "2026-03-02T14:29:58.123+0000";
  order.transaction_time = "2026-03-02T14:29:58.456+0000";
  order.order_chain_id = "7001";
  order.quantity = 100.0;
  order.limit_price = 187.5;
  order.average_price = 187.5;
  order.filled_quantity = 100.0;
  order.remaining_quantity = 0.0;
  order.time_in_force = "DAY";
  return order;
}

inline state::AppState page_sample_state() {
  state::AppState s;
  s.accounts = {page_sample_account("D1001", true, "MARGIN", {"EQUITY", "OPTION"}),
                page_sample_account("L2002", false, "CASH", {"EQUITY"})};
  s.current_account = s.accounts.front();

  model::AccountMetrics metrics;
  metrics.available_funds = 50000.0;
  metrics.open_pl = -125.5;
  metrics.equity = 102345.678;
  metrics.initial_margin = 2500.0;
  metrics.maintenance_margin = 2000.0;
  metrics.net_liquidation = 102345.678;
  metrics.cash_without_loan = 50000.0;
  metrics.stock_buying_power = 200000.0;
  metrics.settled_funds = 50000.0;
  metrics.day_closed_pl = 310.25;
  metrics.day_net_pl = 184.75;
  metrics.day_open_pl = -125.5;
  s.metrics = metrics;

  s.positions = {page_sample_position("P-1", "3001", "AAPL", 100.0, 187.5),
                 page_sample_position("P-2", "3002", "TSLA", -20.0, 250.0)};
  s.orders = {page_sample_order()};

  model::Instrument instrument;
  instrument.id = "3001";
  instrument.symbol = "AAPL";
  instrument.description = "Apple Inc.";
  instrument.instrument_type = "STOCK";
  instrument.currency = "USD";
  instrument.precision = 2;
  instrument.price_increment = 0.01;
  instrument.lot_size = 1.0;
  instrument.open = true;
  instrument.additional_fields = model::TextMap{{"VELOCITY_EASY_TO_BORROW", "true"}};
  s.instruments = {instrument};

  model::PriceQuote quote;
  quote.symbol = "AAPL";
  quote.bid = 187.45;
  quote.ask = 187.5;
  quote.last = 187.48;
  quote.timestamp = 1772461798123;
  quote.volume = 1200345;
  s.prices["AAPL"] = quote;
  return s;
}

// Quoted 45 s before it lapses, counted from the page tests' clock (2026-03-02T14:30:00Z).
inline model::ShortLocateRequest page_sample_locate() {
  return model::ShortLocateRequest{
      .id = "LOC-1",
      .symbol = "GME",
      .requested_quantity = 12500,
      .destination = "NSDQ_SHORT_LOCATE",
      .status = model::ShortLocateStatus::Quoted,
      .quote = model::ShortLocateQuote{.available_quantity = 12500,
                                       .rate_per_share = 0.0125,
                                       .total_cost = 12.5,
                                       .expires_at = "2026-03-02T14:30:45Z"},
      .created_at = "2026-03-02T14:29:58Z",
  };
}

}  // namespace kestrune::app::samples
