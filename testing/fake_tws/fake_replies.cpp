/*
 * Builds each message the fake TWS sends as an ordered list of string fields, the message id
 * first, ready for tws::encode_message. Functions that take a server version compare it against
 * the thresholds below and add, drop or move fields to match. The contract, order and execution
 * fields come from the FakeData structs; flags, counts and unused fields are fixed blanks, "0"s
 * and other constants. Each function stands alone and keeps no state, so the fake and the tests
 * can call them in any order.
 */
#include "fake_tws/fake_replies.h"

namespace kestrune::fake_tws {

namespace {

// Server versions at which a field appears, as TWS documents them.
constexpr int pegged_to_benchmark = 102;
constexpr int models_support = 103;
constexpr int soft_dollar_tier = 106;
constexpr int md_size_multiplier = 110;
constexpr int cash_qty = 111;
constexpr int agg_group = 121;
constexpr int underlying_info = 122;
constexpr int market_rules = 126;
constexpr int unrealized_pnl = 129;
constexpr int market_cap_price = 131;
constexpr int real_expiration_date = 134;
constexpr int realized_pnl = 135;
constexpr int last_liquidity = 136;
constexpr int auto_price_for_hedge = 141;
constexpr int what_if_ext_fields = 142;
constexpr int order_container = 145;
constexpr int d_peg_orders = 148;
constexpr int price_mgmt_algo = 151;
constexpr int stock_type = 152;
constexpr int duration = 158;
constexpr int post_to_ats = 160;
constexpr int auto_cancel_parent = 162;
constexpr int fractional_size = 163;
constexpr int size_rules = 164;
constexpr int advanced_order_reject = 166;
constexpr int pegbest_pegmid_offsets = 170;
constexpr int bond_issuer_id = 176;

// Integer fields go out as decimal text, e.g. 42 becomes "42".
std::string text(std::int64_t value) { return std::to_string(value); }

// Appends the fields in the order given, so each group below must match the wire order exactly.
void add(Fields& out, std::initializer_list<std::string> fields) { out.insert(out.end(), fields); }
// Appends `count` empty fields, for runs of unused values.
void add_empty(Fields& out, int count) { out.insert(out.end(), static_cast<std::size_t>(count), std::string()); }

// Returns a reference to one of its arguments, so the result must be copied into the fields while
// both strings are still alive, as every caller here does.
const std::string& local_symbol(const std::string& local, const std::string& symbol) {
  return local.empty() ? symbol : local;
}

}  // namespace

// The second field is a fixed connection time string, whatever the server version.
Fields server_hello(int version) { return {text(version), "20240102 10:00:00 EST"}; }
Fields next_valid_id(std::int64_t order_id) { return {"9", "1", text(order_id)}; }

Fields managed_accounts(const std::vector<std::string>& accounts) {
  std::string list;
  // Comma-joins the accounts with no trailing comma, e.g. {"DU1", "DU2"} gives "DU1,DU2"; an empty
  // list gives an empty field.
  for (const auto& account : accounts) list += (list.empty() ? "" : ",") + account;
  return {"15", "1", list};
}

Fields error_message(int version, std::int64_t id, int code, const std::string& message) {
  Fields out{"4", "2", text(id), text(code), message};
  // From version 166 one empty field follows the message, so version 176 yields six fields and
  // version 165 yields five.
  if (version >= advanced_order_reject) out.emplace_back();
  return out;
}

Fields position(const FakePosition& row) {
  const std::string& local = local_symbol(row.local_symbol, row.symbol);
  // The contract block has fixed blanks and "0"s between its real values, the local symbol falls
  // back to the symbol, and the symbol appears again after it.
  return {"61", "3", row.account,  text(row.con_id), row.symbol, row.sec_type, "",           "0",
          "",   "",  row.exchange, row.currency,     local,      row.symbol,   row.position, row.average_cost};
}
Fields position_end() { return {"62", "1"}; }

Fields account_summary(std::int64_t request_id, const FakeSummaryRow& row) {
  return {"63", "1", text(request_id), row.account, row.tag, row.value, row.currency};
}
Fields account_summary_end(std::int64_t request_id) { return {"64", "1", text(request_id)}; }

Fields open_order(int version, const FakeOrder& order) {
  Fields out{"5"};
  // Only versions below 145 carry a version field after the message id, so every later field's
  // position depends on it.
  if (version < order_container) out.push_back(text(version));
  // Contract block: the same layout as in execution_data, with the local symbol falling back to
  // the symbol when empty.
  add(out, {text(order.order_id), text(order.con_id), order.symbol, order.sec_type, "", "0", "", "", order.exchange,
            order.currency, local_symbol(order.local_symbol, order.symbol), order.symbol});
  add(out, {order.action, order.quantity, order.order_type, order.limit_price, order.aux_price, order.tif, "",
            order.account});
  add(out, {"", "0", "", "0", text(order.perm_id)});     // open/close, origin, order ref, client id, perm id
  add(out, {"0", "0", "0", ""});                         // outside RTH, hidden, discretionary amount, good after
  add(out, {"", "", "", "", ""});                        // shares allocation, FA group, method, percentage, profile
  if (version >= models_support) out.emplace_back();     // model code
  add(out, {"", "", "", ""});                            // good till date, rule 80A, percent offset, settling firm
  add(out, {"0", "", "-1", "0"});                        // short sale slot, designated location, exempt code, auction
  add_empty(out, 5);                                     // starting price, stock ref price, delta, stock range
  add(out, {"", "0", "0", "0", "", "3", "0", "0", ""});  // display size … NBBO price cap
  add(out, {"0", "0"});                                  // parent id, trigger method
  add(out, {"", "0", "", ""});                // volatility, volatility type, delta-neutral order type and aux price
  add(out, {"0", "0", "", "", "", ""});       // continuous update, reference price type, trail stop, trailing %, basis
  add(out, {"", "0", "0", "0"});              // combo legs description and counts, smart combo routing params
  add(out, {"", "", ""});                     // scale init level size, subsequent level size, price increment
  add(out, {"", "0", "", "", "0", "0", ""});  // hedge type, opt out, clearing account and intent, not held,
                                              // delta-neutral contract, algo strategy
  add(out, {"0", "0", order.status});         // solicited, what-if, status
  // From version 142 six empty fields come before the eight that are always sent.
  if (version >= what_if_ext_fields) add_empty(out, 6);
  add_empty(out, 8);     // margins after, commissions, commission currency, warning text
  add(out, {"0", "0"});  // randomize size and price
  // From version 102 a condition count of "0" and eight adjusted-order fields follow; with no
  // conditions the list after the count is empty.
  if (version >= pegged_to_benchmark) {
    out.emplace_back("0");                        // conditions
    add(out, {"", "", "", "", "", "", "", "0"});  // adjusted order fields
  }
  // Each later field is appended only once the version reaches its threshold, in ascending order;
  // at 176 all of them are present, and five empty fields come last.
  if (version >= soft_dollar_tier) add_empty(out, 3);
  if (version >= cash_qty) out.emplace_back();
  if (version >= auto_price_for_hedge) out.emplace_back("0");
  if (version >= order_container) out.emplace_back("0");
  if (version >= d_peg_orders) out.emplace_back("0");
  if (version >= price_mgmt_algo) out.emplace_back("0");
  if (version >= duration) out.emplace_back("");
  if (version >= post_to_ats) out.emplace_back("");
  if (version >= auto_cancel_parent) out.emplace_back("0");
  if (version >= pegbest_pegmid_offsets) add_empty(out, 5);
  return out;
}

Fields order_status(int version, const FakeOrder& order) {
  Fields out{"3"};
  // Below version 131 a "6" version field follows the id; from 131 a trailing "0" replaces it, so
  // the count stays twelve fields either way.
  if (version < market_cap_price) out.emplace_back("6");
  add(out, {text(order.order_id), order.status, order.filled, order.remaining, order.average_fill_price,
            text(order.perm_id), "0", "0", "0", ""});
  if (version >= market_cap_price) out.emplace_back("0");
  return out;
}

Fields open_order_end() { return {"53", "1"}; }

Fields execution_data(int version, std::int64_t request_id, const FakeOrder& order, const FakeExecution& execution) {
  Fields out{"11"};
  // Below version 136 a "10" version field follows the id; from 136 a trailing "1" is added at the
  // end instead.
  if (version < last_liquidity) out.emplace_back("10");
  add(out, {text(request_id), text(order.order_id), text(order.con_id), order.symbol, order.sec_type, "", "0", "", "",
            order.exchange, order.currency, local_symbol(order.local_symbol, order.symbol), order.symbol});
  // The execution price is sent twice, once after the shares and once after the cumulative
  // quantity.
  add(out, {execution.execution_id, execution.time, order.account, order.exchange, execution.side, execution.shares,
            execution.price, text(order.perm_id), "0", "0", execution.cumulative_quantity, execution.price});
  add(out, {"", "", ""});                             // order ref, economic value rule and multiplier
  if (version >= models_support) out.emplace_back();  // model code
  if (version >= last_liquidity) out.emplace_back("1");
  return out;
}

Fields execution_data_end(std::int64_t request_id) { return {"55", "1", text(request_id)}; }

FakeExecution execution_of_filled(const FakeOrder& order) {
  // The execution id is a fixed prefix, the order id and ".01", e.g. order 42 gets a prefix then
  // ".42.01"; any action other than "BUY" is reported as "SLD".
  return {.execution_id = "0000e1a7." + text(order.order_id) + ".01",
          .side = order.action == "BUY" ? "BOT" : "SLD",
          .shares = order.filled,
          .cumulative_quantity = order.filled,
          .price = order.average_fill_price};
}

Fields commission_report(const std::string& exec_id) {
  // The commission is always 1.0 USD; the rest are fixed constants.
  return {"59", "1", exec_id, "1.0", "USD", "1.7976931348623157E308", "1.7976931348623157E308", "0"};
}

Fields pnl(int version, std::int64_t request_id, const FakePnl& values) {
  // No version field follows the message id; the unrealized value is added from version 129 and
  // the realized value from 135, so version 130 sends four fields.
  Fields out{"94", text(request_id), values.daily};
  if (version >= unrealized_pnl) out.push_back(values.unrealized);
  if (version >= realized_pnl) out.push_back(values.realized);
  return out;
}

Fields symbol_samples(int version, std::int64_t request_id, const std::vector<FakeSymbolSample>& samples) {
  // The sample count comes first, then each sample, whose derivative types are preceded by their
  // own count.
  Fields out{"79", text(request_id), text(static_cast<std::int64_t>(samples.size()))};
  for (const auto& sample : samples) {
    add(out, {text(sample.con_id), sample.symbol, sample.sec_type, sample.primary_exchange, sample.currency,
              text(static_cast<std::int64_t>(sample.derivative_sec_types.size()))});
    out.insert(out.end(), sample.derivative_sec_types.begin(), sample.derivative_sec_types.end());
    // From version 176 each sample also carries its description and issuer id.
    if (version >= bond_issuer_id) add(out, {sample.description, sample.issuer_id});
  }
  return out;
}

Fields contract_data(int version, std::int64_t request_id, const FakeContract& contract) {
  Fields out{"10"};
  // Below version 164 an "8" version field follows the message id.
  if (version < size_rules) out.emplace_back("8");
  add(out,
      {text(request_id), contract.symbol, contract.sec_type, "", "0", "", contract.exchange, contract.currency,
       contract.local_symbol, contract.market_name, contract.trading_class, text(contract.con_id), contract.min_tick});
  // Versions 110 through 163 send a "1" here; from 164 the size fields go at the end instead.
  if (version >= md_size_multiplier && version < size_rules) out.emplace_back("1");
  // The order types, exchanges and the fields after them are fixed constants, the same for every
  // contract.
  add(out, {contract.multiplier, "ACTIVETIM,LMT,MKT", "SMART,NASDAQ", "1", "0", contract.long_name,
            contract.primary_exchange, "", "", "", "", contract.time_zone_id, contract.trading_hours,
            contract.liquid_hours});
  add(out, {"", "", "0"});  // ev rule, ev multiplier, security id count
  if (version >= agg_group) out.emplace_back("1");
  if (version >= underlying_info) add(out, {"", ""});
  if (version >= market_rules) out.emplace_back("26");
  if (version >= real_expiration_date) out.emplace_back("");
  if (version >= stock_type) out.emplace_back("COMMON");
  // Only version 163 sends this single size field; it also gets the "1" above, while 164 and later
  // get the three-field size block instead.
  if (version >= fractional_size && version < size_rules) out.emplace_back("0.0001");
  if (version >= size_rules) add(out, {"0.0001", "0.0001", "100"});
  return out;
}

Fields contract_data_end(std::int64_t request_id) { return {"52", "1", text(request_id)}; }

}  // namespace kestrune::fake_tws
