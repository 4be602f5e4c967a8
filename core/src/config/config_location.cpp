#include "config/config_location.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "text/utf8.h"

namespace kestrune::config {
namespace {

// A variable counts when it is set, non-empty and valid UTF-8.
std::optional<std::filesystem::path> usable_env_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || !text::is_valid_utf8(value)) return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> base_folder() {
  if (auto appdata = usable_env_path("APPDATA")) return appdata;
  // The XDG rules tell clients to ignore a relative value.
  if (auto xdg = usable_env_path("XDG_CONFIG_HOME"); xdg && xdg->is_absolute()) return xdg;
  if (auto home = usable_env_path("HOME")) return *home / ".config";
  return std::nullopt;
}

}  // namespace

broker::Result<std::filesystem::path> config_path() {
  auto base = base_folder();
  if (!base) return std::unexpected(broker::BrokerError::config("Cannot determine APPDATA directory"));
  return *base / "kestrune" / "config.toml";
}

broker::Result<std::filesystem::path> orders_db_path() {
  auto path = config_path();
  if (path) path->replace_filename("orders.db");
  return path;
}

}  // namespace kestrune::config
