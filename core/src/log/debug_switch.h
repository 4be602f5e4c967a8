#pragma once
// The process-wide debug switch: on when KESTRUNE_DEBUG is set to any valid UTF-8 value
// (the empty value included). Read once; later changes of the variable have no effect.
#include <optional>
#include <string_view>

namespace kestrune::log {

bool debug_enabled();

// The rule itself, for a value of the variable (nothing when it is unset).
bool debug_switch_from_value(std::optional<std::string_view> value);

}  // namespace kestrune::log
