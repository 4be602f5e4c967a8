#pragma once
// Where the configuration file and the files beside it live: the folder "kestrune" under
// $APPDATA when it is set, else under $XDG_CONFIG_HOME, else under $HOME/.config.
#include <filesystem>

#include "broker/error.h"

namespace kestrune::config {

// .../kestrune/config.toml, or a config error "Cannot determine APPDATA directory" when no
// base folder resolves.
broker::Result<std::filesystem::path> config_path();

// The order log's database, "orders.db" beside config.toml.
broker::Result<std::filesystem::path> orders_db_path();

}  // namespace kestrune::config
