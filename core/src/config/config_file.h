#pragma once
// Loading and writing the configuration file. Every failure is a config error whose
// detail names the path and what went wrong.
#include <filesystem>

#include "broker/error.h"
#include "config/config.h"

namespace kestrune::config {

// Reads the file at config_path(). It changes nothing: moving a login found in the file to
// the credential store is start-up's work.
broker::Result<Config> load_config();
broker::Result<Config> load_config_file(const std::filesystem::path& path);

// Writes `config` to `path`, or to config_path() when `path` is empty, creating missing
// folders. The file is replaced whole and atomically, and writes are serialised across the
// process, so concurrent callers each leave a complete file. The broker login is never
// written.
broker::Result<void> write_config(const Config& config, const std::filesystem::path& path = {});

}  // namespace kestrune::config
