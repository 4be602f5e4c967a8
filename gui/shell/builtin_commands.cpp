/*
 * Dispatches built-in commands. call checks the permission table, parses the arguments and routes
 * by group prefix to call_event or call_window. On every path, one of these settles the Reply with
 * one resolve or reject. Event commands change the page link's listeners, and window commands read
 * or change its window.
 */
#include "shell/builtin_commands.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "shell/main_loop.h"
#include "text/json_writer.h"

namespace kestrune::shell {
namespace {

using nlohmann::json;

// Event names as a page may listen to them: letters, digits and "-/:_".
bool is_event_name(const json& name) {
  // A non-string, such as the null of an absent argument, is refused before any character is
  // checked; the empty string is refused too.
  if (!name.is_string()) return false;
  const auto& text = name.get_ref<const std::string&>();
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

// An absent argument comes back as JSON null, which every check on event or value refuses.
json argument(const json& args, const char* name) { return args.value(name, json()); }

std::string malformed(const std::string& command) { return "Malformed arguments of " + command; }

std::string not_available(const std::string& command) { return command + " is not available on this platform"; }

}  // namespace

void BuiltinCommands::call(const std::string& command, std::string_view args_json, CallOrigin origin, Reply reply) {
  // A refused call fails quietly: only the page's promise learns of it.
  if (!m_permissions.allows(command, m_window_label, origin)) {
    reply.reject(command + " is not allowed");
    return;
  }
  // Parsing without exceptions turns bad or empty text into a discarded value. That value is not
  // an object, so the call is answered as malformed.
  const json args = json::parse(args_json, nullptr, false);
  if (!args.is_object()) {
    reply.reject(malformed(command));
  } else if (command.starts_with("plugin:event|")) {
    call_event(command, args, std::move(reply));
  } else if (command.starts_with("plugin:window|")) {
    call_window(command, args, std::move(reply));
  } else {
    reply.reject(not_available(command));
  }
}

void BuiltinCommands::call_event(const std::string& command, const json& args, Reply reply) {
  const json event = argument(args, "event");
  if (command == "plugin:event|listen") {
    if (!is_event_name(event)) return reply.reject(malformed(command));
    // The id resolves as decimal text, a JSON number the page passes back later as eventId.
    reply.resolve(std::to_string(m_link->listeners().add(event.get<std::string>())));
  } else if (command == "plugin:event|unlisten") {
    const json id = argument(args, "eventId");
    // eventId must be a JSON integer; a number with a fraction, such as 1.5, is malformed.
    if (!is_event_name(event) || !id.is_number_integer()) return reply.reject(malformed(command));
    m_link->listeners().remove(event.get<std::string>(), id.get<std::int64_t>());
    // An unknown id, or one registered for another event, still resolves, because remove ignores
    // it.
    reply.resolve("null");
  } else {
    reply.reject(not_available(command));
  }
}

void BuiltinCommands::call_window(const std::string& command, const json& args, Reply reply) {
  // A page may act on its own window only, whichever label it names.
  if (const auto label = args.find("label"); label != args.end()) {
    if (!label->is_string()) return reply.reject(malformed(command));
    if (label->get_ref<const std::string&>() != m_window_label) {
      return reply.reject(command + ": a page may act on its own window only");
    }
  }
  const json value = argument(args, "value");
  if (command == "plugin:window|title") {
    std::string title_json;
    // An untitled window reads as the JSON string "".
    text::append_json_string(title_json, m_link->title().value_or(""));
    reply.resolve(std::move(title_json));
  } else if (command == "plugin:window|set_title") {
    if (!value.is_string()) return reply.reject(malformed(command));
    m_link->set_title(value.get<std::string>());
    reply.resolve("null");
  } else if (command == "plugin:window|set_always_on_top") {
    if (!value.is_boolean()) return reply.reject(malformed(command));
    m_link->set_always_on_top(value.get<bool>());
    reply.resolve("null");
  } else if (command == "plugin:window|close") {
    reply.resolve("null");
    // Queued behind the reply, so the page hears of its call before the window goes.
    post_to_main_loop([link = m_link] { link->close(); });
  } else {
    reply.reject(not_available(command));
  }
}

}  // namespace kestrune::shell
