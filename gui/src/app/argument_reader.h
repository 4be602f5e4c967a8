#pragma once
// Reads a command's arguments from its JSON object, key by key. The first failure is kept
// and refuses the call; reads after it return empty values and look at nothing. Keys that
// no read names are ignored.
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/argument_value.h"

namespace kestrune::app {

class ArgumentReader {
 public:
  // `arguments` must outlive the reader. `calling_window` is the label of the window whose
  // page made the call.
  ArgumentReader(std::string_view command, const nlohmann::json& arguments, std::string_view calling_window = {});

  // The argument object of a call, parsed; its failure names the command.
  static std::expected<nlohmann::json, std::string> parse(std::string_view command, const std::string& arguments_json);

  std::string_view command() const { return m_command; }
  std::string_view calling_window() const { return m_calling_window; }

  std::string text(std::string_view key) { return required(key, as_text); }
  double number(std::string_view key) { return required(key, as_number); }
  // Absent and null both mean none.
  std::optional<double> optional_number(std::string_view key) { return optional(key, as_number); }
  template <class Integer = std::int64_t>
  Integer integer(std::string_view key) {
    return required(key, as_integer<Integer>);
  }
  std::vector<std::string> text_list(std::string_view key) { return required(key, as_text_list); }
  nlohmann::json object(std::string_view key) { return required(key, as_object); }

  // The text that refuses the call, once a read has failed.
  const std::optional<std::string>& error() const { return m_error; }

 private:
  // The value under `key`, or null when absent; records a failure when `key` is absent
  // and `required` is set.
  const nlohmann::json* find(std::string_view key, bool required);
  void refuse(std::string_view key, const std::string& reason);

  template <class Convert>
  auto required(std::string_view key, Convert convert) -> typename decltype(convert(nlohmann::json()))::value_type {
    using T = typename decltype(convert(nlohmann::json()))::value_type;
    const nlohmann::json* value = find(key, true);
    if (value == nullptr) return T{};
    auto converted = convert(*value);
    if (!converted) {
      refuse(key, converted.error());
      return T{};
    }
    return std::move(*converted);
  }

  template <class Convert>
  auto optional(std::string_view key, Convert convert)
      -> std::optional<typename decltype(convert(nlohmann::json()))::value_type> {
    const nlohmann::json* value = find(key, false);
    if (value == nullptr || value->is_null()) return std::nullopt;
    auto converted = convert(*value);
    if (!converted) {
      refuse(key, converted.error());
      return std::nullopt;
    }
    return std::move(*converted);
  }

  std::string_view m_command;
  const nlohmann::json& m_arguments;
  std::string_view m_calling_window;
  std::optional<std::string> m_error;
};

}  // namespace kestrune::app
