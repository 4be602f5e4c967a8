#include "ibkr/symbol_search.h"

#include "ibkr/security_type.h"

namespace kestrune::ibkr {
namespace {

broker::SymbolSuggestion suggestion_from(const tws::SymbolSample& sample) {
  broker::SymbolSuggestion suggestion;
  suggestion.id = std::to_string(sample.con_id);
  suggestion.name = sample.symbol;
  if (!sample.description.empty()) suggestion.description = sample.description;
  suggestion.type = security_type_text(sample.sec_type);
  // The reply names no exchange; every match is traded through SMART routing.
  suggestion.exchange = "Exchange(\"SMART\")";
  return suggestion;
}

}  // namespace

broker::Result<std::vector<broker::SymbolSuggestion>> search_symbols(TwsApi& client, const std::string& query) {
  auto samples = client.matching_symbols(query);
  if (!samples) return std::unexpected(broker::BrokerError::config("Symbol search failed: " + samples.error().text));
  std::vector<broker::SymbolSuggestion> suggestions;
  suggestions.reserve(samples->size());
  for (const auto& sample : *samples) suggestions.push_back(suggestion_from(sample));
  return suggestions;
}

}  // namespace kestrune::ibkr
