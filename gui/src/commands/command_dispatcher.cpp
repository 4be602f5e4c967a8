#include "commands/command_dispatcher.h"

#include <exception>
#include <memory>

#include "app/command_errors.h"
#include "commands/command_table.h"

namespace kestrune::commands {
namespace {

using app::command_not_found_text;
using app::task_join_error_text;

CommandOutcome run_command(const CommandContext& context, const CommandEntry& entry, const Invocation& call) {
  try {
    auto reader = ArgumentReader::parse(entry.name, call.args_json, call.window_label);
    if (!reader) return std::unexpected(std::move(reader.error()));
    return entry.run(context, *reader);
  } catch (...) {
    // Whatever escapes a body still answers the page.
    return std::unexpected(task_join_error_text(runtime::JoinError::from_exception(std::current_exception())));
  }
}

}  // namespace

bool CommandDispatcher::dispatch(Invocation invocation) {
  const CommandEntry* entry = find_command(invocation.command);
  if (entry == nullptr) {
    invocation.reply(std::unexpected(command_not_found_text(invocation.command)));
    return false;
  }
  if (entry->answered_at_once) {
    // The call's own arguments are not even parsed.
    auto no_arguments = ArgumentReader::parse(entry->name, "{}", invocation.window_label);
    invocation.reply(entry->run(m_context, *no_arguments));
    return true;
  }
  // Shared with the task so that the reply is still at hand if the task cannot start.
  auto call = std::make_shared<Invocation>(std::move(invocation));
  auto started =
      m_context.runtime.spawn([context = m_context, entry, call] { call->reply(run_command(context, *entry, *call)); });
  if (!started) call->reply(std::unexpected(task_join_error_text(started.error())));
  return true;
}

}  // namespace kestrune::commands
