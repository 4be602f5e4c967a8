/*
 * Reads single values from an nlohmann tree without ever failing: a string gives its content, any
 * other non-null value gives its compact JSON text, and only numbers give a double.
 */
#include "model/lenient_value.h"

#include <nlohmann/json.hpp>

#include "text/json_writer.h"

namespace kestrune::model {

std::optional<std::string> lenient_text(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return value.get_ref<const std::string&>();
  return text::json_text(value);
}

std::optional<double> lenient_number(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::string json_value_text(const nlohmann::json& value) { return lenient_text(value).value_or(""); }

}  // namespace kestrune::model
