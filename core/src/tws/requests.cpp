#include "tws/requests.h"

#include "tws/fields.h"
#include "tws/server_version.h"

namespace kestrune::tws {

namespace {

namespace sv = server_version;

namespace outgoing {
inline constexpr int place_order = 3;
inline constexpr int cancel_order = 4;
inline constexpr int contract_data = 9;
inline constexpr int all_open_orders = 16;
inline constexpr int managed_accounts = 17;
inline constexpr int positions = 61;
inline constexpr int account_summary = 62;
inline constexpr int cancel_account_summary = 63;
inline constexpr int cancel_positions = 64;
inline constexpr int start_api = 71;
inline constexpr int matching_symbols = 81;
inline constexpr int pnl = 92;
inline constexpr int cancel_pnl = 93;
}  // namespace outgoing

void write_contract(FieldWriter& out, const ContractSpec& contract) {
  out.integer(contract.con_id)
      .text(contract.symbol)
      .text(contract.sec_type)
      .empty()     // last trade date or contract month
      .integer(0)  // strike
      .empty()     // right
      .empty()     // multiplier
      .text(contract.exchange)
      .text(contract.primary_exchange)
      .text(contract.currency)
      .empty()   // local symbol
      .empty();  // trading class
}

}  // namespace

Fields start_api_request(int server_version, std::int32_t client_id) {
  FieldWriter out;
  out.integer(outgoing::start_api).integer(2).integer(client_id);
  if (server_version >= sv::optional_capabilities) out.empty();
  return out.take();
}

Fields managed_accounts_request() { return FieldWriter().integer(outgoing::managed_accounts).integer(1).take(); }
Fields positions_request() { return FieldWriter().integer(outgoing::positions).integer(1).take(); }
Fields cancel_positions_request() { return FieldWriter().integer(outgoing::cancel_positions).integer(1).take(); }
Fields all_open_orders_request() { return FieldWriter().integer(outgoing::all_open_orders).integer(1).take(); }

Fields account_summary_request(std::int64_t request_id, const std::string& group, const std::string& tags) {
  return FieldWriter().integer(outgoing::account_summary).integer(1).integer(request_id).text(group).text(tags).take();
}

Fields cancel_account_summary_request(std::int64_t request_id) {
  return FieldWriter().integer(outgoing::cancel_account_summary).integer(1).integer(request_id).take();
}

Fields pnl_request(std::int64_t request_id, const std::string& account, const std::string& model_code) {
  return FieldWriter().integer(outgoing::pnl).integer(request_id).text(account).text(model_code).take();
}

Fields cancel_pnl_request(std::int64_t request_id) {
  return FieldWriter().integer(outgoing::cancel_pnl).integer(request_id).take();
}

Fields matching_symbols_request(std::int64_t request_id, const std::string& pattern) {
  return FieldWriter().integer(outgoing::matching_symbols).integer(request_id).text(pattern).take();
}

Fields contract_details_request(int server_version, std::int64_t request_id, const ContractSpec& contract) {
  FieldWriter out;
  out.integer(outgoing::contract_data).integer(8).integer(request_id);
  write_contract(out, contract);
  out.boolean(false)                                      // include expired
      .empty()                                            // security id type
      .empty();                                           // security id
  if (server_version >= sv::bond_issuer_id) out.empty();  // issuer id
  return out.take();
}

Fields place_order_request(int server_version, std::int64_t order_id, const ContractSpec& contract,
                           const OrderSpec& order) {
  FieldWriter out;
  out.integer(outgoing::place_order);
  if (server_version < sv::order_container) out.integer(45);
  out.integer(order_id);
  write_contract(out, contract);
  out.empty().empty();  // security id type, security id
  out.text(order.action)
      .number(order.total_quantity)
      .text(order.order_type)
      .number(order.limit_price)
      .number(order.aux_price)
      .text(order.tif)
      .empty()  // OCA group
      .text(order.account)
      .empty()                                            // open/close
      .integer(0)                                         // origin: customer
      .empty()                                            // order ref
      .boolean(true)                                      // transmit
      .integer(0)                                         // parent id
      .boolean(false)                                     // block order
      .boolean(false)                                     // sweep to fill
      .integer(0)                                         // display size
      .integer(0)                                         // trigger method
      .boolean(false)                                     // outside regular trading hours
      .boolean(false);                                    // hidden
  out.empty()                                             // shares allocation (deprecated)
      .integer(0)                                         // discretionary amount
      .empty()                                            // good after time
      .empty()                                            // good till date
      .empty()                                            // FA group
      .empty()                                            // FA method
      .empty()                                            // FA percentage
      .empty();                                           // FA profile
  if (server_version >= sv::models_support) out.empty();  // model code
  out.integer(0)                                          // short sale slot
      .empty()                                            // designated location
      .integer(-1)                                        // exempt code
      .integer(0)                                         // OCA type
      .empty()                                            // rule 80A
      .empty()                                            // settling firm
      .boolean(false)                                     // all or none
      .empty()                                            // minimum quantity
      .empty()                                            // percent offset
      .boolean(false)                                     // electronic trade only: TWS rejects orders that set it
      .boolean(false)                                     // firm quote only: likewise
      .empty()                                            // NBBO price cap
      .integer(0)                                         // auction strategy
      .empty()                                            // starting price
      .empty()                                            // stock reference price
      .empty()                                            // delta
      .empty()                                            // stock range lower
      .empty()                                            // stock range upper
      .boolean(false)                                     // override percentage constraints
      .empty()                                            // volatility
      .empty()                                            // volatility type
      .empty()                                            // delta-neutral order type
      .empty()                                            // delta-neutral aux price
      .boolean(false)                                     // continuous update
      .empty()                                            // reference price type
      .empty()                                            // trail stop price
      .empty()                                            // trailing percent
      .empty()                                            // scale initial level size
      .empty()                                            // scale subsequent level size
      .empty()                                            // scale price increment
      .empty()                                            // scale table
      .empty()                                            // active start time
      .empty()                                            // active stop time
      .empty()                                            // hedge type
      .boolean(false)                                     // opt out of smart routing
      .empty()                                            // clearing account
      .empty()                                            // clearing intent
      .boolean(false)                                     // not held
      .boolean(false)                                     // no delta-neutral contract
      .empty()                                            // algo strategy
      .empty()                                            // algo id
      .boolean(false)                                     // what-if
      .empty()                                            // order misc options
      .boolean(false)                                     // solicited
      .boolean(false)                                     // randomize size
      .boolean(false);                                    // randomize price
  if (server_version >= sv::pegged_to_benchmark) {
    out.integer(0)    // conditions
        .empty()      // adjusted order type
        .empty()      // trigger price
        .empty()      // limit price offset
        .empty()      // adjusted stop price
        .empty()      // adjusted stop limit price
        .empty()      // adjusted trailing amount
        .integer(0);  // adjustable trailing unit
  }
  if (server_version >= sv::ext_operator) out.empty();                 // external operator
  if (server_version >= sv::soft_dollar_tier) out.empty().empty();     // soft dollar tier name and value
  if (server_version >= sv::cash_qty) out.empty();                     // cash quantity
  if (server_version >= sv::decision_maker) out.empty().empty();       // MiFID II decision maker and algo
  if (server_version >= sv::mifid_execution) out.empty().empty();      // MiFID II execution trader and algo
  if (server_version >= sv::auto_price_for_hedge) out.boolean(false);  // don't use auto price for hedge
  if (server_version >= sv::order_container) out.boolean(false);       // OMS container
  if (server_version >= sv::d_peg_orders) out.boolean(false);          // discretionary up to limit price
  if (server_version >= sv::price_mgmt_algo) out.empty();              // use price management algo
  if (server_version >= sv::duration) out.empty();                     // duration
  if (server_version >= sv::post_to_ats) out.empty();                  // post to ATS
  if (server_version >= sv::auto_cancel_parent) out.boolean(false);    // auto cancel parent
  if (server_version >= sv::advanced_order_reject) out.empty();        // advanced error override
  if (server_version >= sv::manual_order_time) out.empty();            // manual order time
  return out.take();
}

Fields cancel_order_request(int server_version, std::int64_t order_id, const std::string& manual_cancel_time) {
  FieldWriter out;
  out.integer(outgoing::cancel_order).integer(1).integer(order_id);
  if (server_version >= sv::manual_order_time) out.text(manual_cancel_time);
  return out.take();
}

}  // namespace kestrune::tws
