/*
 * Resolves a query to one SymbolInfo reply in up to three stages and stops at the first match. The
 * stages are the instruments in the shared account state, then the broker's symbol suggestions,
 * then the broker's instrument details. The query is upper-cased once and serves as the key for
 * all three. The local stage copies its result out inside with, and its lines are written only
 * afterwards. Both broker stages use the same connected handle, and the second takes it over by
 * move.
 */
#include "lookup/search_symbol.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/broker_call.h"
#include "lookup/symbol_info.h"
#include "text/debug_text.h"
#include "text/upper_case.h"

namespace kestrune::lookup {
namespace {

// What the account state held, copied out so that no line is written under its lock.
struct LocalSearch {
  // Reported in the log line whether or not a match was found.
  std::size_t instrument_count = 0;
  // A copy, not a pointer into the state, so it stays usable after with returns.
  std::optional<model::Instrument> found;
};

// The first instrument whose stored symbol is the key itself; failing that, the first whose
// symbol upper-cased begins with the key.
const model::Instrument* local_match(const std::vector<model::Instrument>& instruments, std::string_view key) {
  // The stored symbol is compared as it is, against the upper-cased key. An instrument without a
  // symbol never matches here.
  const auto exact =
      std::ranges::find_if(instruments, [&](const model::Instrument& instrument) { return instrument.symbol == key; });
  if (exact != instruments.end()) return &*exact;
  const auto prefix = std::ranges::find_if(instruments, [&](const model::Instrument& instrument) {
    // Example: key "AAP" and stored "aapl" fail the exact test, but they match here because "AAPL"
    // begins with "AAP". The first such instrument in state order wins.
    return instrument.symbol && text::to_upper_case(*instrument.symbol).starts_with(key);
  });
  return prefix == instruments.end() ? nullptr : &*prefix;
}

// The suggestion named exactly as the key, else the first. `suggestions` is not empty.
const broker::SymbolSuggestion& chosen_suggestion(const std::vector<broker::SymbolSuggestion>& suggestions,
                                                  std::string_view key) {
  const auto exact = std::ranges::find_if(
      suggestions, [&](const broker::SymbolSuggestion& suggestion) { return suggestion.name == key; });
  // Example: key "SPY" with suggestions "SPYG" then "SPY" picks the second. With none named "SPY",
  // it picks "SPYG".
  return exact != suggestions.end() ? *exact : suggestions.front();
}

std::string instrument_text(const model::Instrument& instrument) {
  return text::debug_text(instrument.symbol) + " additionalFields=" + text::debug_text(instrument.additional_fields);
}

std::string info_reply(const SymbolInfo& info) {
  std::string reply;
  text::JsonWriter writer(reply);
  write_json(writer, info);
  return reply;
}

}  // namespace

app::CommandOutcome search_symbol(const app::CommandContext& context, const app::SearchSymbolArgs& args) {
  // Uses the debug line sink.
  return search_symbol(context, args, log::debug_line_sink());
}

app::CommandOutcome search_symbol(const app::CommandContext& context, const app::SearchSymbolArgs& args,
                                  const log::LineSink& lines) {
  const std::string key = text::to_upper_case(args.query);

  const auto local = context.gui->state.with([&](const std::optional<state::AppState>& state) {
    std::optional<LocalSearch> search;
    // Without a state the local stage is skipped and writes no line.
    if (!state) return search;
    search.emplace().instrument_count = state->instruments.size();
    if (const model::Instrument* found = local_match(state->instruments, key)) search->found = *found;
    return search;
  });
  if (local) {
    log::write_line(lines, "[search] looking for '" + key + "' in " + std::to_string(local->instrument_count) +
                               " local instruments");
    if (local->found) {
      log::write_line(lines, "[search] found locally: " + instrument_text(*local->found));
      return info_reply(symbol_info_of(*local->found));
    }
    log::write_line(lines, "[search] not found locally, falling back to REST");
  }

  auto handle = app::connected_broker(*context.gui);
  if (!handle) return std::unexpected(std::move(handle.error()));

  const auto suggestions =
      app::call_broker(context.runtime, *handle, [key](broker::Broker& broker) { return broker.search_symbol(key); });
  // A failure of the call itself ends the search. Only a broker refusal or an empty list falls
  // through to the details lookup.
  if (!suggestions) return std::unexpected(suggestions.error());
  if (!*suggestions) {
    log::write_line(lines, "[search] /api/suggest failed: " + text::line_safe(suggestions->error().text()) +
                               ", trying /api/instruments/info");
  } else if ((*suggestions)->empty()) {
    log::write_line(lines, "[search] /api/suggest returned empty for '" + key + "'");
  } else {
    const broker::SymbolSuggestion& chosen = chosen_suggestion(**suggestions, key);
    log::write_line(lines, "[search] /api/suggest found: " + text::debug_text(chosen.name));
    return info_reply(symbol_info_of(chosen));
  }

  const auto details = app::call_broker(context.runtime, std::move(*handle),
                                        [key](broker::Broker& broker) { return broker.get_instrument_info(key); });
  if (!details) return std::unexpected(details.error());
  if (!*details) {
    log::write_line(lines, "[search] REST get_instrument_info failed: " + text::line_safe(details->error().text()));
    // Both broker lookups came up empty, so the reply is JSON null rather than an error.
    return "null";
  }
  log::write_line(lines, "[search] REST instruments/info found: " + instrument_text(**details));
  return info_reply(symbol_info_of(**details));
}

}  // namespace kestrune::lookup
