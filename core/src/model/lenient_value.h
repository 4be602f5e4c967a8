#pragma once
// Readers of one JSON value that never fail: what cannot be taken is simply absent.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace kestrune::model {

// Null → absent; a string → its content; a number → its JSON text (`12345`, `1.5`, `1e+16`);
// true/false → "true"/"false"; an array or object → its compact JSON text.
std::optional<std::string> lenient_text(const nlohmann::json& value);

// A number → its value (integers to the nearest double); anything else → absent.
std::optional<double> lenient_number(const nlohmann::json& value);

// lenient_text with null as the empty text.
std::string json_value_text(const nlohmann::json& value);

}  // namespace kestrune::model
