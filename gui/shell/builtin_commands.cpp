#include "shell/builtin_commands.h"

#include <nlohmann/json.hpp>

#include "shell/main_loop.h"
#include "text/json_writer.h"

namespace kestrune::shell {
namespace {

using nlohmann::json;

// Event names as the page may listen to them: letters, digits and "-/:_".
bool is_event_name(const json& name) {
  if (!name.is_string()) return false;
  const auto& text = name.get_ref<const std::string&>();
  if (text.empty()) return false;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain && c != '-' && c != '/' && c != ':' && c != '_') return false;
  }
  return true;
}

}  // namespace

void BuiltinCommands::call(const std::string& command, std::string_view args_json, CallOrigin origin, Reply reply) {
  // A refused call fails quietly: only the page's promise learns of it.
  if (!m_permissions.allows(command, m_window_label, origin)) {
    reply.reject(command + " is not allowed");
    return;
  }
  const json args = json::parse(args_json, nullptr, false);
  if (!args.is_object()) {
    reply.reject("The arguments of " + command + " are not an object");
    return;
  }
  const auto malformed = [&] { reply.reject("Malformed arguments of " + command); };

  if (command == "plugin:event|listen") {
    if (!is_event_name(args.value("event", json()))) return malformed();
    reply.resolve(std::to_string(++m_last_listener));
    return;
  }
  if (command == "plugin:event|unlisten") {
    if (!is_event_name(args.value("event", json())) || !args.value("eventId", json()).is_number_integer()) {
      return malformed();
    }
    reply.resolve("null");
    return;
  }

  if (command.starts_with("plugin:window|")) {
    // A page may act on its own window only, whichever label it names.
    if (const auto label = args.find("label"); label != args.end()) {
      if (!label->is_string()) return malformed();
      if (label->get_ref<const std::string&>() != m_window_label) {
        reply.reject(command + ": a page may act on its own window only");
        return;
      }
    }
    if (command == "plugin:window|title") {
      std::string title_json;
      text::append_json_string(title_json, m_link->title().value_or(""));
      reply.resolve(std::move(title_json));
      return;
    }
    if (command == "plugin:window|set_title") {
      const auto value = args.value("value", json());
      if (!value.is_string()) return malformed();
      m_link->set_title(value.get<std::string>());
      reply.resolve("null");
      return;
    }
    if (command == "plugin:window|set_always_on_top") {
      const auto value = args.value("value", json());
      if (!value.is_boolean()) return malformed();
      m_link->set_always_on_top(value.get<bool>());
      reply.resolve("null");
      return;
    }
    if (command == "plugin:window|close") {
      reply.resolve("null");
      // Queued behind the reply, so the page hears of its call before the window goes.
      post_to_main_loop([link = m_link] { link->close(); });
      return;
    }
  }
  reply.reject(command + " is not available on this platform");
}

}  // namespace kestrune::shell
