/*
 * Gives each part of a LADDER book a field table for the shared record reader, nested from the
 * book down to its symbol, its levels and each level's exchange shares. Both read overloads of
 * every type forward to read_record with the same table, so the tree and document forms follow one
 * set of rules. A failure at any depth fails the enclosing record.
 */
#include "dxtrade/push/ladder_wire.h"

#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

namespace {

using model::field;
using model::Need;

constexpr model::Field<LadderSymbolWire> symbol_fields[] = {
    field<&LadderSymbolWire::symbol, model::read_text>("symbol", Need::Required),
    field<&LadderSymbolWire::model_filter, model::read_text>("modelFilter", Need::Required),
};
constexpr model::RecordTable<LadderSymbolWire> symbol_table{"LadderSymbolWire", symbol_fields};

// The struct's default of 0 is what an absent size leaves, since the reader fills only the fields
// it finds.
constexpr model::Field<LadderExchangeWire> exchange_fields[] = {
    field<&LadderExchangeWire::exchange_code, model::read_text>("exchangeCode", Need::Required),
    field<&LadderExchangeWire::size, model::read_i64>("size"),
};
constexpr model::RecordTable<LadderExchangeWire> exchange_table{"LadderExchangeWire", exchange_fields};

// The price goes through read_f64 and the size through read_i64, so a fractional size fails the
// level and, with it, the book.
constexpr model::Field<LadderLevelWire> level_fields[] = {
    field<&LadderLevelWire::price, model::read_f64>("price", Need::Required),
    field<&LadderLevelWire::size, model::read_i64>("size", Need::Required),
    field<&LadderLevelWire::market_maker_t_os, model::list_of<model::read_as<LadderExchangeWire>>>("marketMakerTOs"),
};
constexpr model::RecordTable<LadderLevelWire> level_table{"LadderLevelWire", level_fields};

// The symbol is read through its own table, so a book whose symbol lacks either symbol or
// modelFilter fails as a whole.
constexpr model::Field<LadderBookWire> book_fields[] = {
    field<&LadderBookWire::order_book_symbol, model::read_as<LadderSymbolWire>>("orderBookSymbol", Need::Required),
    field<&LadderBookWire::bids, model::list_of<model::read_as<LadderLevelWire>>>("bids"),
    field<&LadderBookWire::asks, model::list_of<model::read_as<LadderLevelWire>>>("asks"),
};
constexpr model::RecordTable<LadderBookWire> book_table{"LadderBookWire", book_fields};

}  // namespace

model::ReadResult<LadderSymbolWire> LadderSymbolWire::read(const nlohmann::json& value, model::ReadContext& context) {
  return model::read_record(value, context, symbol_table);
}

model::ReadResult<LadderSymbolWire> LadderSymbolWire::read(model::DocValue& value, model::ReadContext& context) {
  return model::read_record(value, context, symbol_table);
}

model::ReadResult<LadderExchangeWire> LadderExchangeWire::read(const nlohmann::json& value,
                                                               model::ReadContext& context) {
  return model::read_record(value, context, exchange_table);
}

model::ReadResult<LadderExchangeWire> LadderExchangeWire::read(model::DocValue& value, model::ReadContext& context) {
  return model::read_record(value, context, exchange_table);
}

model::ReadResult<LadderLevelWire> LadderLevelWire::read(const nlohmann::json& value, model::ReadContext& context) {
  return model::read_record(value, context, level_table);
}

model::ReadResult<LadderLevelWire> LadderLevelWire::read(model::DocValue& value, model::ReadContext& context) {
  return model::read_record(value, context, level_table);
}

// Reading a book reads its symbol, then its levels and their exchange shares, through the reads
// above.
model::ReadResult<LadderBookWire> LadderBookWire::read(const nlohmann::json& value, model::ReadContext& context) {
  return model::read_record(value, context, book_table);
}

model::ReadResult<LadderBookWire> LadderBookWire::read(model::DocValue& value, model::ReadContext& context) {
  return model::read_record(value, context, book_table);
}

}  // namespace kestrune::dxtrade::push
