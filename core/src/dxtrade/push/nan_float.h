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
model::ReadResult<std::optional<double>> deserialize_nan_float(const nlohmann::json& value,
                                                               model::ReadContext& context);

}  // namespace kestrune::dxtrade::push
