/*
 * Answers get_hotkeys by copying the held hotkey list under the settings lock, then writing it
 * outside the lock as a JSON array with one object per binding.
 */
#include "settings/get_hotkeys.h"

#include <vector>

#include "text/json_writer.h"

namespace kestrune::settings {
namespace {

void write_json(text::JsonWriter& out, const config::HotkeyBinding& binding) {
  out.begin_object();
  out.key("key").string(binding.key);
  out.key("action").string(binding.action);
  out.key("quantity").real(binding.quantity);
  out.key("price_offset").real(binding.price_offset);
  out.end_object();
}

}  // namespace

app::CommandOutcome get_hotkeys(const app::CommandContext& context, const app::NoArgs&) {
  // The copy is taken inside the lock, so the writer never reads a list that save_config is
  // replacing; with no settings held, the reply is [].
  const auto hotkeys = context.gui->config.with([](const std::optional<config::Config>& held) {
    return held ? held->hotkeys : std::vector<config::HotkeyBinding>{};
  });
  std::string reply;
  text::JsonWriter out(reply);
  out.begin_array();
  for (const auto& binding : hotkeys) write_json(out, binding);
  out.end_array();
  return reply;
}

}  // namespace kestrune::settings
