#include "log/debug_switch.h"

#include <cstdlib>

#include "text/utf8.h"

namespace kestrune::log {

bool debug_switch_from_value(std::optional<std::string_view> value) {
  return value.has_value() && text::is_valid_utf8(*value);
}

bool debug_enabled() {
  // A function-local static is initialised exactly once, other first callers wait for it.
  static const bool enabled = [] {
    const char* value = std::getenv("KESTRUNE_DEBUG");
    return debug_switch_from_value(value ? std::optional<std::string_view>(value) : std::nullopt);
  }();
  return enabled;
}

}  // namespace kestrune::log
