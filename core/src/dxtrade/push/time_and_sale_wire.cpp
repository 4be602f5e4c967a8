/*
 * Maps the JSON of one time-and-sale print, and of one symbol's group of prints, onto
 * TimeAndSaleEntryWire and TimeAndSaleSymbolWire through two constant field tables that
 * model::read_record walks. Each type has two read overloads: one takes a parsed nlohmann tree and
 * one takes a DocValue. Both hand the same table to read_record, so the two input forms accept the
 * same members and required fields. A symbol's list is read element by element through
 * TimeAndSaleEntryWire::read.
 */
#include "dxtrade/push/time_and_sale_wire.h"

#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

namespace {

using model::field;
using model::Need;

// The order here matches the array form the header describes, with time first, price third and
// size fourth, so keep it when adding or moving members. The JSON key "type" fills sale_type, and
// both optional texts are nullopt when absent.
constexpr model::Field<TimeAndSaleEntryWire> entry_fields[] = {
    field<&TimeAndSaleEntryWire::time, model::read_i64>("time", Need::Required),
    field<&TimeAndSaleEntryWire::exchange_code, model::optional_of<model::read_text>>("exchangeCode"),
    field<&TimeAndSaleEntryWire::price, model::read_f64>("price", Need::Required),
    field<&TimeAndSaleEntryWire::size, model::read_f64>("size", Need::Required),
    field<&TimeAndSaleEntryWire::sale_type, model::optional_of<model::read_text>>("type"),
};
constexpr model::RecordTable<TimeAndSaleEntryWire> entry_table{"TimeAndSaleEntryWire", entry_fields};

// list is read with list_of over read_as<TimeAndSaleEntryWire>, so each element goes through the
// entry table above. The list is not marked Need::Required.
constexpr model::Field<TimeAndSaleSymbolWire> symbol_fields[] = {
    field<&TimeAndSaleSymbolWire::symbol, model::read_text>("symbol", Need::Required),
    field<&TimeAndSaleSymbolWire::list, model::list_of<model::read_as<TimeAndSaleEntryWire>>>("list"),
};
constexpr model::RecordTable<TimeAndSaleSymbolWire> symbol_table{"TimeAndSaleSymbolWire", symbol_fields};

}  // namespace

model::ReadResult<TimeAndSaleEntryWire> TimeAndSaleEntryWire::read(const nlohmann::json& value,
                                                                   model::ReadContext& context) {
  return model::read_record(value, context, entry_table);
}

model::ReadResult<TimeAndSaleEntryWire> TimeAndSaleEntryWire::read(model::DocValue& value,
                                                                   model::ReadContext& context) {
  return model::read_record(value, context, entry_table);
}

model::ReadResult<TimeAndSaleSymbolWire> TimeAndSaleSymbolWire::read(const nlohmann::json& value,
                                                                     model::ReadContext& context) {
  return model::read_record(value, context, symbol_table);
}

model::ReadResult<TimeAndSaleSymbolWire> TimeAndSaleSymbolWire::read(model::DocValue& value,
                                                                     model::ReadContext& context) {
  return model::read_record(value, context, symbol_table);
}

}  // namespace kestrune::dxtrade::push
