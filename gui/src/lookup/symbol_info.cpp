/*
 * Builds the SymbolInfo reply from either an instrument or a search suggestion, and writes it as
 * one JSON object.
 */
#include "lookup/symbol_info.h"

#include "lookup/borrow_status.h"

namespace kestrune::lookup {

SymbolInfo symbol_info_of(const model::Instrument& instrument) {
  // A missing symbol or description becomes an empty string, never null, in the reply.
  return {.symbol = instrument.symbol.value_or(""),
          .description = instrument.description.value_or(""),
          .borrow_status = borrow_status_of(instrument.additional_fields)};
}

SymbolInfo symbol_info_of(const broker::SymbolSuggestion& suggestion) {
  return {.symbol = suggestion.name.value_or(""),
          .description = suggestion.description.value_or(""),
          .borrow_status = std::nullopt};
}

void write_json(text::JsonWriter& out, const SymbolInfo& info) {
  out.begin_object();
  out.key("symbol").string(info.symbol);
  out.key("description").string(info.description);
  if (info.borrow_status) out.key("borrow_status").string(*info.borrow_status);
  out.end_object();
}

}  // namespace kestrune::lookup
