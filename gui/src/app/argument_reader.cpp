#include "app/argument_reader.h"

namespace kestrune::app {

ArgumentReader::ArgumentReader(std::string_view command, const nlohmann::json& arguments,
                               std::string_view calling_window)
    : m_command(command), m_arguments(arguments), m_calling_window(calling_window) {}

std::expected<nlohmann::json, std::string> ArgumentReader::parse(std::string_view command,
                                                                 const std::string& arguments_json) {
  const std::string prefix = "Invalid arguments of command " + std::string(command) + ": ";
  try {
    auto arguments = nlohmann::json::parse(arguments_json);
    if (!arguments.is_object())
      return std::unexpected(prefix + "expected an object, found " + describe_json_value(arguments));
    return arguments;
  } catch (const nlohmann::json::exception& error) {
    // The reader throws for malformed text and for numbers beyond a double (1e400).
    return std::unexpected(prefix + error.what());
  }
}

const nlohmann::json* ArgumentReader::find(std::string_view key, bool required) {
  if (m_error) return nullptr;
  const auto found = m_arguments.find(key);
  if (found != m_arguments.end()) return &*found;
  if (required) m_error = "Missing argument \"" + std::string(key) + "\" of command " + std::string(m_command);
  return nullptr;
}

void ArgumentReader::refuse(std::string_view key, const std::string& reason) {
  m_error = "Invalid argument \"" + std::string(key) + "\" of command " + std::string(m_command) + ": " + reason;
}

}  // namespace kestrune::app
