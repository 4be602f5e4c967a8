#include "app/state_commands.h"

#include "app/build_version.h"
#include "app/event_payloads.h"
#include "text/json_writer.h"

namespace kestrune::app {

CommandOutcome get_state(const CommandContext& context, const NoArgs&) {
  StatePayload payload;
  payload.connected = context.gui->connected.load();
  payload.state = context.gui->state.load();
  if (payload.state) payload.account = payload.state->current_account_id();
  if (const auto broker = context.gui->broker.load()) payload.broker = broker->broker_name();
  return json_text_of(payload);
}

CommandOutcome get_version(const CommandContext&, const NoArgs&) {
  std::string reply;
  text::append_json_string(reply, build_version());
  return reply;
}

CommandOutcome close_window(const CommandContext& context, const CloseWindowArgs& args) {
  auto window = context.app->window(args.window_label);
  if (!window) return std::unexpected("No window labelled \"" + args.window_label + "\" to close");
  window->close();
  return "null";
}

}  // namespace kestrune::app
