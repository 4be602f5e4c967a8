#pragma once
// The text of a configuration file, keys in declared order (a TOML library's own writer
// would sort them). The broker login is never written.
#include <expected>
#include <string>

#include "config/config.h"

namespace kestrune::config {

// On failure (a refresh_ms beyond the largest TOML integer), a description of the fault.
std::expected<std::string, std::string> config_toml_text(const Config& config);

}  // namespace kestrune::config
