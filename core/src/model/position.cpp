/*
 * Reads positions and their keys through field tables passed to read_record, for nlohmann trees
 * and on-demand values alike, and writes them as JSON and as debug text. positionKey is a nested
 * record read with the same key table that PositionKey::read uses. takeProfit and stopLoss are
 * taken whole by read_any and written back through raw. contract is in no table and appears in
 * output only when set.
 */
#include "model/position.h"

#include "model/record_reader.h"
#include "model/value_rules.h"
#include "text/debug_text.h"

namespace kestrune::model {

namespace {

// instrument_id uses read_lenient_text, while position_code uses the plain optional text rule.
constexpr Field<PositionKey> position_key_fields[] = {
    field<&PositionKey::instrument_id, read_lenient_text>("instrumentId"),
    field<&PositionKey::position_code, optional_of<read_text>>("positionCode"),
};
constexpr RecordTable<PositionKey> position_key_table{"PositionKey", position_key_fields};

// Numbers here use optional_of<read_f64> rather than the lenient number rule the order tables use;
// time and modifiedTime are 64-bit integers.
constexpr Field<Position> position_fields[] = {
    field<&Position::uid, optional_of<read_text>>("uid"),
    field<&Position::account_id, optional_of<read_text>>("accountId"),
    field<&Position::position_key, optional_of<record_rule<position_key_table>>>("positionKey"),
    field<&Position::quantity, optional_of<read_f64>>("quantity"),
    field<&Position::cost, optional_of<read_f64>>("cost"),
    field<&Position::cost_basis, optional_of<read_f64>>("costBasis"),
    field<&Position::open_cost, optional_of<read_f64>>("openCost"),
    field<&Position::margin_rate, optional_of<read_f64>>("marginRate"),
    field<&Position::time, optional_of<read_i64>>("time"),
    field<&Position::modified_time, optional_of<read_i64>>("modifiedTime"),
    field<&Position::user_login, optional_of<read_text>>("userLogin"),
    field<&Position::take_profit, optional_of<read_any>>("takeProfit"),
    field<&Position::stop_loss, optional_of<read_any>>("stopLoss"),
    field<&Position::symbol, optional_of<read_text>>("symbol"),
};
constexpr RecordTable<Position> position_table{"Position", position_fields};

}  // namespace

// Unlike Position::read, this returns an optional because optional_of wraps the key's record rule.
// It is the same combination the positionKey entry uses, so a standalone key reads just as a
// nested one does.
ReadResult<std::optional<PositionKey>> PositionKey::read(const nlohmann::json& value, ReadContext& context) {
  return optional_of<record_rule<position_key_table>>(value, context);
}

ReadResult<std::optional<PositionKey>> PositionKey::read(DocValue& value, ReadContext& context) {
  return optional_of<record_rule<position_key_table>>(value, context);
}

// Each call makes its own ReadContext.
ReadResult<std::optional<PositionKey>> PositionKey::deserialize(const nlohmann::json& value) {
  ReadContext context;
  return read(value, context);
}

ReadResult<Position> Position::read(const nlohmann::json& value, ReadContext& context) {
  return read_record(value, context, position_table);
}

ReadResult<Position> Position::read(DocValue& value, ReadContext& context) {
  return read_record(value, context, position_table);
}

ReadResult<Position> Position::deserialize(const nlohmann::json& value) {
  ReadContext context;
  return read(value, context);
}

void write_json(text::JsonWriter& out, const PositionKey& key) {
  out.begin_object();
  out.key("instrumentId").string(key.instrument_id);
  out.key("positionCode").string(key.position_code);
  out.end_object();
}

// Every fixed member is written, with positionKey written as null when absent, in the same order
// as position_fields.
void write_json(text::JsonWriter& out, const Position& position) {
  out.begin_object();
  out.key("uid").string(position.uid);
  out.key("accountId").string(position.account_id);
  out.key("positionKey");
  if (position.position_key) {
    write_json(out, *position.position_key);
  } else {
    out.null();
  }
  out.key("quantity").real(position.quantity);
  out.key("cost").real(position.cost);
  out.key("costBasis").real(position.cost_basis);
  out.key("openCost").real(position.open_cost);
  out.key("marginRate").real(position.margin_rate);
  out.key("time").integer(position.time);
  out.key("modifiedTime").integer(position.modified_time);
  out.key("userLogin").string(position.user_login);
  // The take-profit and stop-loss values go out through raw rather than as text or numbers,
  // matching how read_any took them in.
  out.key("takeProfit").raw(position.take_profit);
  out.key("stopLoss").raw(position.stop_loss);
  out.key("symbol").string(position.symbol);
  // contract is never read from JSON and is appended after symbol only when set.
  if (position.contract) write_json(out.key("contract"), *position.contract);
  out.end_object();
}

void append_debug(std::string& out, const PositionKey& key) {
  text::DebugRecord(out, "PositionKey")
      .field("instrument_id", key.instrument_id)
      .field("position_code", key.position_code)
      .finish();
}

// The record is held in a variable so the optional contract can be added before finish.
void append_debug(std::string& out, const Position& position) {
  text::DebugRecord record(out, "Position");
  record.field("uid", position.uid)
      .field("account_id", position.account_id)
      .field("position_key", position.position_key)
      .field("quantity", position.quantity)
      .field("cost", position.cost)
      .field("cost_basis", position.cost_basis)
      .field("open_cost", position.open_cost)
      .field("margin_rate", position.margin_rate)
      .field("time", position.time)
      .field("modified_time", position.modified_time)
      .field("user_login", position.user_login)
      .field("take_profit", position.take_profit)
      .field("stop_loss", position.stop_loss)
      .field("symbol", position.symbol);
  if (position.contract) record.field("contract", *position.contract);
  record.finish();
}

}  // namespace kestrune::model
