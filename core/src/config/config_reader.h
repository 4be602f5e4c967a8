#pragma once
// Reads the text of a configuration file into a Config. Keys are matched exactly and
// unknown keys are skipped; values must have the kind their field needs; wherever a
// table is expected, an array holding the table's values by position is accepted too.
#include <expected>
#include <string>
#include <string_view>

#include "config/config.h"

namespace kestrune::config {

// On failure, a description of the first fault with its place in the text.
std::expected<Config, std::string> parse_config(std::string_view toml_text);

}  // namespace kestrune::config
