#pragma once
// Everything the shell takes from the program, fixed when the program is built.
#include <expected>
#include <string>

#include "shell/asset_table.h"
#include "shell/permission_table.h"
#include "shell/shell_config.h"
#include "shell/window_icon.h"

namespace kestrune::shell {

struct AppContext {
  ShellConfig config;
  const AssetTable* assets = nullptr;  // a generated table, which lives as long as the program
  PermissionTable permissions;         // which built-in commands the pages may call
  WindowIcon window_icon;
};

// kestrune's context around the given asset table: product_shell_config(), the granted
// permissions and the default window icon. Every part is a constant; it fails only if the
// constant grant does not resolve.
[[nodiscard]] std::expected<AppContext, std::string> build_app_context(const AssetTable& assets);

}  // namespace kestrune::shell
