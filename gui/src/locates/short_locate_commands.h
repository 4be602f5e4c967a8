#pragma once
// The short-locate commands. They only start the broker's requests; every request's
// progress arrives later as events. None of them writes a line or changes the state.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::locates {

// The destination codes of the last account state, in the broker's order; [] without a
// state. Needs no broker and never fails.
app::CommandOutcome get_short_locate_destinations(const app::CommandContext& context, const app::NoArgs& args);

// The symbol upper-cased, quantity and destination as received. Null, or an error text;
// a broker's refusal comes back as its own text.
app::CommandOutcome request_short_locate(const app::CommandContext& context, const app::RequestShortLocateArgs& args);

// Any id is passed on: only the broker knows whether it names an offer still open.
app::CommandOutcome accept_short_locate(const app::CommandContext& context, const app::LocateIdArgs& args);
app::CommandOutcome decline_short_locate(const app::CommandContext& context, const app::LocateIdArgs& args);

}  // namespace kestrune::locates
