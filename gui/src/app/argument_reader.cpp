/*
 * Builds argument readers and does their key lookup, position search and refusal. Once m_error is
 * set, find returns null for every key, so every later read yields an empty value.
 */
#include "app/argument_reader.h"

namespace kestrune::app {

std::expected<ArgumentReader, std::string> ArgumentReader::parse(std::string_view command,
                                                                 std::string_view arguments_json,
                                                                 std::string_view calling_window) {
  // Every parse failure starts with this prefix: a command named x gives "Invalid arguments of
  // command x: " followed by the reason.
  const std::string prefix = "Invalid arguments of command " + std::string(command) + ": ";
  auto arguments = model::parse_json_text(arguments_json);
  if (!arguments) return std::unexpected(prefix + arguments.error().message);
  // A top-level value such as [1] is refused with "expected an object, found an array".
  if (!arguments->value.is_object())
    return std::unexpected(prefix + "expected an object, found " + describe_json_value(arguments->value));
  return ArgumentReader(command, arguments_json, std::move(*arguments), calling_window);
}

ArgumentReader::ArgumentReader(std::string_view command, std::string_view arguments_json, model::ParsedText arguments,
                               std::string_view calling_window)
    : m_command(command),
      m_arguments_json(arguments_json),
      m_arguments(std::move(arguments)),
      m_calling_window(calling_window) {}

const nlohmann::json* ArgumentReader::find(std::string_view key, bool required) {
  // After the first failure nothing is looked up, so that first failure stays the one reported.
  if (m_error) return nullptr;
  const auto found = m_arguments.value.find(key);
  if (found != m_arguments.value.end()) return &*found;
  if (required) m_error = "Missing argument \"" + std::string(key) + "\" of command " + std::string(m_command);
  return nullptr;
}

std::size_t ArgumentReader::position_of(std::string_view key) const {
  // Starts at the object's own position, which is kept when there is no member list or no member
  // has this key.
  std::size_t at = m_arguments.positions.root_at();
  if (const auto* members = m_arguments.positions.members(m_arguments.value)) {
    // A key given twice holds its last value, as the tree does.
    for (const auto& member : *members) {
      if (member.key == key) at = member.value_at;
    }
  }
  return at;
}

// Overwrites m_error, but callers only reach this after find succeeded, and find only succeeds
// while m_error is empty.
void ArgumentReader::refuse(std::string_view key, const std::string& reason) {
  m_error = "Invalid argument \"" + std::string(key) + "\" of command " + std::string(m_command) + ": " + reason;
}

}  // namespace kestrune::app
