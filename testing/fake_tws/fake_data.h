#pragma once
// The canned contents of a fake TWS account, read from a small JSON file. Numbers are kept
// as the text that goes on the wire, so a test can send any form (including TWS's "unset").
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrune::fake_tws {

struct FakePosition {
  std::string account;
  std::int64_t con_id = 0;
  std::string symbol, sec_type = "STK", exchange, currency = "USD";
  std::string position, average_cost;
  // TWS's name of the contract ("AAPL  240119C00150000"); the symbol when empty, as of a stock.
  std::string local_symbol{};
};

struct FakeSummaryRow {
  std::string account, tag, value, currency;
};

struct FakeOrder {
  std::int64_t order_id = 0;
  std::int64_t con_id = 0;
  std::string symbol, sec_type = "STK", exchange = "SMART", currency = "USD";
  // TWS's name of the contract; the symbol when empty, as of a stock.
  std::string local_symbol{};
  std::string action, quantity, order_type, limit_price, aux_price, tif = "DAY", account;
  std::string status, filled = "0", remaining, average_fill_price = "0";
  std::int64_t perm_id = 0;
  // When its PLACE_ORDER arrived; unset for the orders of the data.
  std::chrono::steady_clock::time_point placed_at;
};

// One execution of an order; quantities as the text that goes on the wire.
struct FakeExecution {
  std::string execution_id;
  std::string side;  // "BOT" or "SLD"
  std::string shares, cumulative_quantity;
  std::string price = "150.5";
  std::string time = "20240102 10:00:01";
};

struct FakePnl {
  std::string daily, unrealized, realized;
};

struct FakeContract {
  std::int64_t con_id = 0;
  std::string symbol, sec_type = "STK", exchange = "SMART", primary_exchange, currency = "USD";
  std::string local_symbol, market_name, trading_class, min_tick, multiplier, long_name;
  std::string time_zone_id, trading_hours, liquid_hours;
};

struct FakeSymbolSample {
  std::int64_t con_id = 0;
  std::string symbol, sec_type = "STK", primary_exchange, currency = "USD";
  std::vector<std::string> derivative_sec_types;
  std::string description, issuer_id;
};

struct FakeData {
  std::vector<std::string> accounts;
  std::int64_t next_order_id = 1;
  std::vector<FakePosition> positions;
  std::vector<FakeSummaryRow> account_summary;
  std::vector<FakeOrder> open_orders;
  FakePnl pnl;
  std::vector<FakeContract> contracts;
  std::vector<FakeSymbolSample> symbol_samples;
};

// Throws std::runtime_error (or nlohmann's errors) on a file that does not fit.
// A working limit order, BUY 10 AAPL at 150.5 with nothing filled: the tests' usual open order.
FakeOrder working_apple_order(std::int64_t order_id, std::string account);

FakeData read_fake_data(const std::string& json_text);
FakeData read_fake_data_file(const std::string& path);

}  // namespace kestrune::fake_tws
