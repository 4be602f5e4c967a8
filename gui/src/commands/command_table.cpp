#include "commands/command_table.h"

#include <array>
#include <ranges>

#include "app/command_errors.h"
#include "app/state_commands.h"
#include "connection/connection_commands.h"
#include "refresh/refresh_command.h"
#include "settings/get_config.h"
#include "settings/get_hotkeys.h"
#include "settings/save_config.h"
#include "settings/save_theme.h"

namespace kestrune::commands {
namespace {

// Argument records and bodies are the application's; this file only lists them.
using namespace app;
using namespace settings;

template <class Args, CommandOutcome (*body)(const CommandContext&, const Args&)>
CommandOutcome decode_and_run(const CommandContext& context, ArgumentReader& arguments) {
  const Args args = Args::read(arguments);
  if (arguments.error()) return std::unexpected(*arguments.error());
  return body(context, args);
}

// The arguments are decoded all the same, so a call is refused exactly as it will be once
// the body exists.
template <class Args>
CommandOutcome not_implemented_yet(const CommandContext&, ArgumentReader& arguments) {
  Args::read(arguments);
  if (arguments.error()) return std::unexpected(*arguments.error());
  return std::unexpected(not_implemented_text(arguments.command()));
}

constexpr std::array commands{
    CommandEntry{"connect", decode_and_run<NoArgs, connection::connect>},
    CommandEntry{"disconnect", decode_and_run<NoArgs, connection::disconnect>},
    CommandEntry{"switch_account", decode_and_run<SwitchAccountArgs, connection::switch_account>},
    CommandEntry{"get_state", decode_and_run<NoArgs, get_state>},
    CommandEntry{"close_window", decode_and_run<CloseWindowArgs, close_window>},
    CommandEntry{"get_config", decode_and_run<NoArgs, get_config>},
    CommandEntry{"save_config", decode_and_run<SaveConfigArgs, save_config>},
    CommandEntry{"save_theme", decode_and_run<SaveThemeArgs, save_theme>},
    CommandEntry{"search_symbol", not_implemented_yet<SearchSymbolArgs>},
    CommandEntry{"place_order", not_implemented_yet<PlaceOrderArgs>},
    CommandEntry{"cancel_order", not_implemented_yet<CancelOrderArgs>},
    CommandEntry{"close_position", not_implemented_yet<ClosePositionArgs>},
    CommandEntry{"get_hotkeys", decode_and_run<NoArgs, get_hotkeys>},
    CommandEntry{"close_symbol_position", not_implemented_yet<CloseSymbolPositionArgs>},
    CommandEntry{"subscribe_quotes", not_implemented_yet<SubscribeQuotesArgs>},
    CommandEntry{"refresh", decode_and_run<NoArgs, refresh::refresh_command>},
    CommandEntry{"get_version", decode_and_run<NoArgs, get_version>, true},
    CommandEntry{"get_short_locate_destinations", not_implemented_yet<NoArgs>},
    CommandEntry{"request_short_locate", not_implemented_yet<RequestShortLocateArgs>},
    CommandEntry{"accept_short_locate", not_implemented_yet<LocateIdArgs>},
    CommandEntry{"decline_short_locate", not_implemented_yet<LocateIdArgs>},
};

}  // namespace

std::span<const CommandEntry> command_table() { return commands; }

const CommandEntry* find_command(std::string_view name) {
  const auto found = std::ranges::find(commands, name, &CommandEntry::name);
  return found == commands.end() ? nullptr : &*found;
}

}  // namespace kestrune::commands
