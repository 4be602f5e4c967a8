/*
 * Ties the `refresh` command to the refresh: it waits for one refresh, then answers with the JSON
 * text null.
 */
#include "refresh/refresh_command.h"

#include "refresh/refresh.h"

namespace kestrune::refresh {

app::CommandOutcome refresh_command(const app::CommandContext& context, const app::NoArgs&) {
  refresh_and_push(*context.app, *context.gui, context.runtime);
  return "null";
}

}  // namespace kestrune::refresh
