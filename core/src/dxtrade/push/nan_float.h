#pragma once
// The lenient float of day summaries: a number, or a number written as a string, where the
// string "NaN" stands for no value.
#include <nlohmann/json.hpp>
#include <optional>

#include "model/read_context.h"
#include "model/read_error.h"

namespace kestrune::dxtrade::push {

// Null → none; a number → its value; "NaN" and "nan" → none; any other string by the usual
// float syntax (optional sign, digits with optional fraction and exponent, or inf, infinity
// and nan in any case; no blanks) → its value, else "invalid float literal"; booleans,
// arrays and objects fail as the wrong kind. A rule for record tables.
struct DeserializeNanFloat {
  model::ReadResult<std::optional<double>> operator()(const nlohmann::json& value, model::ReadContext& context) const;
  model::ReadResult<std::optional<double>> operator()(model::DocValue& value, model::ReadContext& context) const;
};
inline constexpr DeserializeNanFloat deserialize_nan_float{};

}  // namespace kestrune::dxtrade::push
