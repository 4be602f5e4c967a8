/*
 * Reads orders and their legs through two field tables, each entry naming a member, its broker
 * JSON key and the rule that reads it. The tree reader and the on-demand reader both go through
 * read_record with the same table. write_json emits camelCase keys and nests legs as an array.
 * append_debug lists every member under its C++ name, including instruments and the three times,
 * which the JSON form leaves out. contract appears in neither table, so it is only ever written
 * and never read.
 */
#include "model/order.h"

#include "model/record_reader.h"
#include "model/value_rules.h"
#include "text/debug_text.h"

namespace kestrune::model {

namespace {

// Entries follow OrderLeg's declared order. The key strings are the same ones write_json emits, so
// text it writes can be read back.
constexpr Field<OrderLeg> order_leg_fields[] = {
    field<&OrderLeg::instrument, optional_of<read_text>>("instrument"),
    field<&OrderLeg::position_effect, optional_of<read_text>>("positionEffect"),
    field<&OrderLeg::price, read_lenient_number>("price"),
    field<&OrderLeg::leg_ratio, read_lenient_number>("legRatio"),
    field<&OrderLeg::quantity, read_lenient_number>("quantity"),
    field<&OrderLeg::filled_quantity, read_lenient_number>("filledQuantity"),
    field<&OrderLeg::remaining_quantity, read_lenient_number>("remainingQuantity"),
    field<&OrderLeg::average_price, read_lenient_number>("averagePrice"),
};
constexpr RecordTable<OrderLeg> order_leg_table{"OrderLeg", order_leg_fields};

// Entries follow Order's declared order, with contract left out. order_id and order_chain_id use
// read_lenient_text where the other texts use optional_of<read_text>. The legs entry reuses
// order_leg_table through record_rule.
constexpr Field<Order> order_fields[] = {
    field<&Order::account, optional_of<read_text>>("account"),
    field<&Order::order_id, read_lenient_text>("orderId"),
    field<&Order::order_code, optional_of<read_text>>("orderCode"),
    field<&Order::version, optional_of<read_i64>>("version"),
    field<&Order::client_order_id, optional_of<read_text>>("clientOrderId"),
    field<&Order::action_code, optional_of<read_text>>("actionCode"),
    field<&Order::leg_count, optional_of<read_i64>>("legCount"),
    field<&Order::order_type, optional_of<read_text>>("type"),
    field<&Order::instrument, optional_of<read_text>>("instrument"),
    field<&Order::status, optional_of<read_text>>("status"),
    field<&Order::final_status, optional_of<read_bool>>("finalStatus"),
    field<&Order::side, optional_of<read_text>>("side"),
    field<&Order::tif, optional_of<read_text>>("tif"),
    field<&Order::legs, optional_of<list_of<record_rule<order_leg_table>>>>("legs"),
    field<&Order::issue_time, optional_of<read_text>>("issueTime"),
    field<&Order::transaction_time, optional_of<read_text>>("transactionTime"),
    field<&Order::order_chain_id, read_lenient_text>("orderChainId"),
    field<&Order::quantity, read_lenient_number>("quantity"),
    field<&Order::limit_price, read_lenient_number>("limitPrice"),
    field<&Order::average_price, read_lenient_number>("averagePrice"),
    field<&Order::filled_quantity, read_lenient_number>("filledQuantity"),
    field<&Order::remaining_quantity, read_lenient_number>("remainingQuantity"),
    field<&Order::reject_reason, optional_of<read_text>>("rejectReason"),
    field<&Order::time_in_force, optional_of<read_text>>("timeInForce"),
    field<&Order::instruments, optional_of<read_any>>("instruments"),
    field<&Order::created_time, optional_of<read_i64>>("createdTime"),
    field<&Order::modified_time, optional_of<read_i64>>("modifiedTime"),
    field<&Order::last_fill_time, optional_of<read_i64>>("lastFillTime"),
};
constexpr RecordTable<Order> order_table{"Order", order_fields};

}  // namespace

ReadResult<Order> Order::read(const nlohmann::json& value, ReadContext& context) {
  return read_record(value, context, order_table);
}

ReadResult<Order> Order::read(DocValue& value, ReadContext& context) {
  return read_record(value, context, order_table);
}

// Each call uses a fresh ReadContext, so nothing carries over from earlier reads.
ReadResult<Order> Order::deserialize(const nlohmann::json& value) {
  ReadContext context;
  return read(value, context);
}

// This is the same rule as the legs entry in order_fields, so a legs array read on its own behaves
// as it does inside an order.
ReadResult<std::optional<std::vector<OrderLeg>>> read_order_legs(const nlohmann::json& value, ReadContext& context) {
  return optional_of<list_of<record_rule<order_leg_table>>>(value, context);
}

// Convenience form that makes its own ReadContext.
ReadResult<std::optional<std::vector<OrderLeg>>> read_order_legs(const nlohmann::json& value) {
  ReadContext context;
  return read_order_legs(value, context);
}

// Every member is written, whether present or not, under the same keys order_leg_fields reads.
void write_json(text::JsonWriter& out, const OrderLeg& leg) {
  out.begin_object();
  out.key("instrument").string(leg.instrument);
  out.key("positionEffect").string(leg.position_effect);
  out.key("price").real(leg.price);
  out.key("legRatio").real(leg.leg_ratio);
  out.key("quantity").real(leg.quantity);
  out.key("filledQuantity").real(leg.filled_quantity);
  out.key("remainingQuantity").real(leg.remaining_quantity);
  out.key("averagePrice").real(leg.average_price);
  out.end_object();
}

void write_json(text::JsonWriter& out, const Order& order) {
  out.begin_object();
  out.key("account").string(order.account);
  out.key("orderId").string(order.order_id);
  out.key("orderCode").string(order.order_code);
  out.key("version").integer(order.version);
  out.key("clientOrderId").string(order.client_order_id);
  out.key("actionCode").string(order.action_code);
  out.key("legCount").integer(order.leg_count);
  out.key("type").string(order.order_type);
  out.key("instrument").string(order.instrument);
  out.key("status").string(order.status);
  out.key("finalStatus").boolean(order.final_status);
  out.key("side").string(order.side);
  out.key("tif").string(order.tif);
  // legs is the only member written by hand: an absent list becomes null, and an empty vector
  // becomes [].
  out.key("legs");
  if (order.legs) {
    out.begin_array();
    for (const auto& leg : *order.legs) write_json(out, leg);
    out.end_array();
  } else {
    out.null();
  }
  out.key("issueTime").string(order.issue_time);
  out.key("transactionTime").string(order.transaction_time);
  out.key("orderChainId").string(order.order_chain_id);
  out.key("quantity").real(order.quantity);
  out.key("limitPrice").real(order.limit_price);
  out.key("averagePrice").real(order.average_price);
  out.key("filledQuantity").real(order.filled_quantity);
  out.key("remainingQuantity").real(order.remaining_quantity);
  out.key("rejectReason").string(order.reject_reason);
  out.key("timeInForce").string(order.time_in_force);
  // key returns the writer, so the contract's object becomes that key's value, placed after the 24
  // fixed members.
  if (order.contract) write_json(out.key("contract"), *order.contract);
  out.end_object();
}

void append_debug(std::string& out, const OrderLeg& leg) {
  text::DebugRecord(out, "OrderLeg")
      .field("instrument", leg.instrument)
      .field("position_effect", leg.position_effect)
      .field("price", leg.price)
      .field("leg_ratio", leg.leg_ratio)
      .field("quantity", leg.quantity)
      .field("filled_quantity", leg.filled_quantity)
      .field("remaining_quantity", leg.remaining_quantity)
      .field("average_price", leg.average_price)
      .finish();
}

// The record is held in a variable rather than chained to the end because contract is added only
// when set, before finish.
void append_debug(std::string& out, const Order& order) {
  text::DebugRecord record(out, "Order");
  record.field("account", order.account)
      .field("order_id", order.order_id)
      .field("order_code", order.order_code)
      .field("version", order.version)
      .field("client_order_id", order.client_order_id)
      .field("action_code", order.action_code)
      .field("leg_count", order.leg_count)
      .field("order_type", order.order_type)
      .field("instrument", order.instrument)
      .field("status", order.status)
      .field("final_status", order.final_status)
      .field("side", order.side)
      .field("tif", order.tif)
      .field("legs", order.legs)
      .field("issue_time", order.issue_time)
      .field("transaction_time", order.transaction_time)
      .field("order_chain_id", order.order_chain_id)
      .field("quantity", order.quantity)
      .field("limit_price", order.limit_price)
      .field("average_price", order.average_price)
      .field("filled_quantity", order.filled_quantity)
      .field("remaining_quantity", order.remaining_quantity)
      .field("reject_reason", order.reject_reason)
      .field("time_in_force", order.time_in_force)
      .field("instruments", order.instruments)
      .field("created_time", order.created_time)
      .field("modified_time", order.modified_time)
      .field("last_fill_time", order.last_fill_time);
  // As in write_json, contract comes last and only when set.
  if (order.contract) record.field("contract", *order.contract);
  record.finish();
}

}  // namespace kestrune::model
