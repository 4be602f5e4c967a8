#include "model/instrument.h"

#include "model/record_reader.h"
#include "model/value_rules.h"
#include "text/debug_text.h"

namespace kestrune::model {

namespace {

constexpr Field<Instrument> instrument_fields[] = {
    field<&Instrument::id, read_lenient_text>("id"),
    field<&Instrument::symbol, optional_of<read_text>>("symbol"),
    field<&Instrument::description, optional_of<read_text>>("description"),
    field<&Instrument::instrument_type, optional_of<read_text>>("type"),
    field<&Instrument::subtype, optional_of<read_text>>("subtype"),
    field<&Instrument::currency, optional_of<read_text>>("currency"),
    field<&Instrument::currency_precision, optional_of<read_i32>>("currencyPrecision"),
    field<&Instrument::precision, optional_of<read_i32>>("precision"),
    field<&Instrument::pips_size, optional_of<read_f64>>("pipsSize"),
    field<&Instrument::quantity_increment, optional_of<read_f64>>("quantityIncrement"),
    field<&Instrument::quantity_precision, optional_of<read_i32>>("quantityPrecision"),
    field<&Instrument::price_increment, optional_of<read_f64>>("priceIncrement"),
    field<&Instrument::lot_size, optional_of<read_f64>>("lotSize"),
    field<&Instrument::multiplier, optional_of<read_f64>>("multiplier"),
    field<&Instrument::open, optional_of<read_bool>>("open"),
    field<&Instrument::trading_hours, optional_of<read_text>>("tradingHours"),
    field<&Instrument::additional_fields, optional_of<map_of<read_text>>>("additionalFields"),
};
constexpr RecordTable<Instrument> instrument_table{"Instrument", instrument_fields};

}  // namespace

ReadResult<Instrument> Instrument::read(const nlohmann::json& value, ReadContext& context) {
  return read_record(value, context, instrument_table);
}

ReadResult<Instrument> Instrument::read(DocValue& value, ReadContext& context) {
  return read_record(value, context, instrument_table);
}

ReadResult<Instrument> Instrument::deserialize(const nlohmann::json& value) {
  ReadContext context;
  return read(value, context);
}

void write_json(text::JsonWriter& out, const Instrument& instrument) {
  out.begin_object();
  out.key("id").string(instrument.id);
  out.key("symbol").string(instrument.symbol);
  out.key("description").string(instrument.description);
  out.key("type").string(instrument.instrument_type);
  out.key("subtype").string(instrument.subtype);
  out.key("currency").string(instrument.currency);
  out.key("currencyPrecision").integer(instrument.currency_precision);
  out.key("precision").integer(instrument.precision);
  out.key("pipsSize").real(instrument.pips_size);
  out.key("quantityIncrement").real(instrument.quantity_increment);
  out.key("quantityPrecision").integer(instrument.quantity_precision);
  out.key("priceIncrement").real(instrument.price_increment);
  out.key("lotSize").real(instrument.lot_size);
  out.key("multiplier").real(instrument.multiplier);
  out.key("open").boolean(instrument.open);
  out.key("tradingHours").string(instrument.trading_hours);
  out.key("additionalFields");
  if (instrument.additional_fields) {
    out.begin_object();
    for (const auto& [name, value] : *instrument.additional_fields) out.data_key(name).string(value);
    out.end_object();
  } else {
    out.null();
  }
  out.end_object();
}

void append_debug(std::string& out, const Instrument& instrument) {
  text::DebugRecord(out, "Instrument")
      .field("id", instrument.id)
      .field("symbol", instrument.symbol)
      .field("description", instrument.description)
      .field("instrument_type", instrument.instrument_type)
      .field("subtype", instrument.subtype)
      .field("currency", instrument.currency)
      .field("currency_precision", instrument.currency_precision)
      .field("precision", instrument.precision)
      .field("pips_size", instrument.pips_size)
      .field("quantity_increment", instrument.quantity_increment)
      .field("quantity_precision", instrument.quantity_precision)
      .field("price_increment", instrument.price_increment)
      .field("lot_size", instrument.lot_size)
      .field("multiplier", instrument.multiplier)
      .field("open", instrument.open)
      .field("trading_hours", instrument.trading_hours)
      .field("additional_fields", instrument.additional_fields)
      .finish();
}

}  // namespace kestrune::model
