#pragma once
// Turns what the trader typed into one instrument: first among the instruments the account
// state holds, then through the broker's symbol search, last through its instrument details.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"
#include "log/line_sink.h"

namespace kestrune::lookup {

// A SymbolInfo, or null when neither broker lookup found anything; "Not connected" when
// the state has no match and no broker is connected. Never changes the state. The
// "[search]" lines go to `lines`.
app::CommandOutcome search_symbol(const app::CommandContext& context, const app::SearchSymbolArgs& args);
app::CommandOutcome search_symbol(const app::CommandContext& context, const app::SearchSymbolArgs& args,
                                  const log::LineSink& lines);

}  // namespace kestrune::lookup
