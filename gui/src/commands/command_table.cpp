/*
 * Lists each command the page may call with the runner that reads its argument record and then
 * calls its body; the dispatcher finds an entry by name and either runs it at once or hands it to
 * a task. Every runner is one instance of decode_and_run, so each body receives an argument record
 * only after reading it reported no error.
 */
#include "commands/command_table.h"

#include <array>
#include <ranges>

#include "app/state_commands.h"
#include "connection/connection_commands.h"
#include "locates/short_locate_commands.h"
#include "lookup/search_symbol.h"
#include "lookup/subscribe_quotes.h"
#include "refresh/refresh_command.h"
#include "settings/get_config.h"
#include "settings/get_hotkeys.h"
#include "settings/save_config.h"
#include "settings/save_theme.h"
#include "trading/cancel_order.h"
#include "trading/close_position.h"
#include "trading/close_symbol_position.h"
#include "trading/place_order.h"

namespace kestrune::commands {
namespace {

// Argument records are the application's; this file only lists them with their bodies.
using namespace app;
using settings::SaveConfigArgs;

template <class Args, CommandOutcome (*body)(const CommandContext&, const Args&)>
CommandOutcome decode_and_run(const CommandContext& context, ArgumentReader& arguments) {
  // Reading runs first and may leave an error on the reader instead of failing outright, so the
  // check below decides whether the body runs at all.
  const Args args = Args::read(arguments);
  // On a reading error the reply is that error's text and the body is never called, even when some
  // fields of the record were read.
  if (arguments.error()) return std::unexpected(*arguments.error());
  return body(context, args);
}

// find_command returns the first entry whose name matches, so a repeated name further down would
// never be reached. Only get_version sets the third field, so it alone is answered on the
// dispatching thread with "{}" as arguments.
constexpr std::array commands{
    CommandEntry{"connect", decode_and_run<NoArgs, connection::connect>},
    CommandEntry{"disconnect", decode_and_run<NoArgs, connection::disconnect>},
    CommandEntry{"switch_account", decode_and_run<SwitchAccountArgs, connection::switch_account>},
    CommandEntry{"get_state", decode_and_run<NoArgs, get_state>},
    CommandEntry{"close_window", decode_and_run<CloseWindowArgs, close_window>},
    CommandEntry{"get_config", decode_and_run<NoArgs, settings::get_config>},
    CommandEntry{"save_config", decode_and_run<SaveConfigArgs, settings::save_config>},
    CommandEntry{"save_theme", decode_and_run<SaveThemeArgs, settings::save_theme>},
    CommandEntry{"search_symbol", decode_and_run<SearchSymbolArgs, lookup::search_symbol>},
    CommandEntry{"place_order", decode_and_run<PlaceOrderArgs, trading::place_order>},
    CommandEntry{"cancel_order", decode_and_run<CancelOrderArgs, trading::cancel_order>},
    CommandEntry{"close_position", decode_and_run<ClosePositionArgs, trading::close_position>},
    CommandEntry{"get_hotkeys", decode_and_run<NoArgs, settings::get_hotkeys>},
    CommandEntry{"close_symbol_position", decode_and_run<CloseSymbolPositionArgs, trading::close_symbol_position>},
    CommandEntry{"subscribe_quotes", decode_and_run<SubscribeQuotesArgs, lookup::subscribe_quotes>},
    CommandEntry{"refresh", decode_and_run<NoArgs, refresh::refresh_command>},
    CommandEntry{"get_version", decode_and_run<NoArgs, get_version>, true},
    CommandEntry{"get_short_locate_destinations", decode_and_run<NoArgs, locates::get_short_locate_destinations>},
    CommandEntry{"request_short_locate", decode_and_run<RequestShortLocateArgs, locates::request_short_locate>},
    CommandEntry{"accept_short_locate", decode_and_run<LocateIdArgs, locates::accept_short_locate>},
    CommandEntry{"decline_short_locate", decode_and_run<LocateIdArgs, locates::decline_short_locate>},
};

}  // namespace

std::span<const CommandEntry> command_table() { return commands; }

const CommandEntry* find_command(std::string_view name) {
  // The projection compares each entry's name with the requested one, scanning in the listed
  // order.
  const auto found = std::ranges::find(commands, name, &CommandEntry::name);
  return found == commands.end() ? nullptr : &*found;
}

}  // namespace kestrune::commands
