#pragma once
// The one instrument a symbol search answers with.
#include <optional>
#include <string>

#include "broker/broker.h"
#include "model/instrument.h"
#include "text/json_writer.h"

namespace kestrune::lookup {

struct SymbolInfo {
  // As the source holds it, not the query; empty when the source has none.
  std::string symbol;
  std::string description;
  // "ETB" or "HTB".
  std::optional<std::string> borrow_status;

  friend bool operator==(const SymbolInfo&, const SymbolInfo&) = default;
};

// With the borrow status of its additional fields.
SymbolInfo symbol_info_of(const model::Instrument& instrument);
// A search match carries no borrow status.
SymbolInfo symbol_info_of(const broker::SymbolSuggestion& suggestion);

// {"symbol", "description", "borrow_status"}; the last key is left out, never null, when
// there is no borrow status.
void write_json(text::JsonWriter& out, const SymbolInfo& info);

}  // namespace kestrune::lookup
