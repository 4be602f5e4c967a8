/*
 * Turns a JSON account description into `FakeData`. It keeps each number as the text it will be
 * sent as on the wire, and fills in the usual TWS defaults for missing fields. `wire_text` and
 * `integer` read one field of a row, and `read_fake_data` walks each top-level array into its
 * struct vector. `read_fake_data_file` only reads the file and passes the text on.
 * `working_apple_order` builds one standard open order without any JSON.
 */
#include "fake_tws/fake_data.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace kestrune::fake_tws {

namespace {

using nlohmann::json;

// A string as it is; a number in the form JSON wrote it; null or missing as the empty field.
std::string wire_text(const json& object, const char* key, std::string fallback = {}) {
  // A key that is present but holds a boolean, array or object is dumped as JSON text, just like a
  // number.
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return fallback;
  if (found->is_string()) return found->get<std::string>();
  // A number comes back in the form nlohmann writes it. For example, 150.5 gives "150.5" and 10
  // gives "10".
  return found->dump();
}

// A missing key gives 0. A key that holds something other than a number makes nlohmann throw a
// type error.
std::int64_t integer(const json& object, const char* key) { return object.value(key, std::int64_t{0}); }

}  // namespace

FakeOrder working_apple_order(std::int64_t order_id, std::string account) {
  FakeOrder order;
  order.order_id = order_id;
  // 265598 is the contract id the tests use for AAPL. Quantities and prices are strings because
  // they go on the wire as text.
  order.con_id = 265598;
  order.symbol = "AAPL";
  order.action = "BUY";
  order.quantity = "10";
  order.order_type = "LMT";
  order.limit_price = "150.5";
  order.account = std::move(account);
  order.status = "Submitted";
  order.remaining = "10";
  return order;
}

FakeData read_fake_data(const std::string& json_text) {
  // Throws nlohmann's parse_error on invalid JSON. A root that is not an object makes the `value`
  // calls below throw.
  const json root = json::parse(json_text);
  FakeData data;
  data.accounts = root.value("accounts", std::vector<std::string>{});
  data.next_order_id = root.value("next_order_id", std::int64_t{1});
  for (const auto& row : root.value("positions", json::array())) {
    // Braced in the field order of FakePosition, from account through local_symbol. Missing
    // sec_type and currency default to STK and USD.
    data.positions.push_back({wire_text(row, "account"), integer(row, "con_id"), wire_text(row, "symbol"),
                              wire_text(row, "sec_type", "STK"), wire_text(row, "exchange"),
                              wire_text(row, "currency", "USD"), wire_text(row, "position"),
                              wire_text(row, "average_cost"), wire_text(row, "local_symbol")});
  }
  for (const auto& row : root.value("account_summary", json::array())) {
    data.account_summary.push_back(
        {wire_text(row, "account"), wire_text(row, "tag"), wire_text(row, "value"), wire_text(row, "currency")});
  }
  for (const auto& row : root.value("open_orders", json::array())) {
    FakeOrder order;
    // Orders that come from the data leave `placed_at` at its default.
    order.order_id = integer(row, "order_id");
    order.con_id = integer(row, "con_id");
    order.symbol = wire_text(row, "symbol");
    order.sec_type = wire_text(row, "sec_type", "STK");
    order.exchange = wire_text(row, "exchange", "SMART");
    order.currency = wire_text(row, "currency", "USD");
    order.local_symbol = wire_text(row, "local_symbol");
    order.action = wire_text(row, "action");
    order.quantity = wire_text(row, "quantity");
    order.order_type = wire_text(row, "order_type");
    order.limit_price = wire_text(row, "limit_price");
    order.aux_price = wire_text(row, "aux_price");
    order.tif = wire_text(row, "tif", "DAY");
    order.account = wire_text(row, "account");
    order.status = wire_text(row, "status");
    order.filled = wire_text(row, "filled", "0");
    // Reads `quantity` first so that a row without "remaining" falls back to it. For example,
    // quantity 10 with no remaining gives "10".
    order.remaining = wire_text(row, "remaining", order.quantity);
    order.average_fill_price = wire_text(row, "average_fill_price", "0");
    order.perm_id = integer(row, "perm_id");
    data.open_orders.push_back(std::move(order));
  }
  // Without a "pnl" object, all three figures stay empty strings.
  if (const auto pnl = root.find("pnl"); pnl != root.end()) {
    data.pnl = {wire_text(*pnl, "daily"), wire_text(*pnl, "unrealized"), wire_text(*pnl, "realized")};
  }
  for (const auto& row : root.value("contracts", json::array())) {
    FakeContract contract;
    contract.con_id = integer(row, "con_id");
    contract.symbol = wire_text(row, "symbol");
    contract.sec_type = wire_text(row, "sec_type", "STK");
    contract.exchange = wire_text(row, "exchange", "SMART");
    contract.primary_exchange = wire_text(row, "primary_exchange");
    contract.currency = wire_text(row, "currency", "USD");
    // Uses `symbol` as the default here, so this line must come after `symbol` is read.
    contract.local_symbol = wire_text(row, "local_symbol", contract.symbol);
    contract.market_name = wire_text(row, "market_name");
    contract.trading_class = wire_text(row, "trading_class");
    contract.min_tick = wire_text(row, "min_tick");
    contract.multiplier = wire_text(row, "multiplier");
    contract.long_name = wire_text(row, "long_name");
    contract.time_zone_id = wire_text(row, "time_zone_id");
    contract.trading_hours = wire_text(row, "trading_hours");
    contract.liquid_hours = wire_text(row, "liquid_hours");
    data.contracts.push_back(std::move(contract));
  }
  for (const auto& row : root.value("symbol_samples", json::array())) {
    data.symbol_samples.push_back({integer(row, "con_id"), wire_text(row, "symbol"), wire_text(row, "sec_type", "STK"),
                                   wire_text(row, "primary_exchange"), wire_text(row, "currency", "USD"),
                                   row.value("derivative_sec_types", std::vector<std::string>{}),
                                   wire_text(row, "description"), wire_text(row, "issuer_id")});
  }
  return data;
}

FakeData read_fake_data_file(const std::string& path) {
  // An open failure becomes std::runtime_error naming the path. Once opened, the whole file is
  // read into memory before it is parsed.
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return read_fake_data(text.str());
}

}  // namespace kestrune::fake_tws
