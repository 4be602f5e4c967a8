#pragma once
// Everything the shell takes from the program, fixed when the program is built.
#include "shell/asset_table.h"
#include "shell/shell_config.h"
#include "shell/window_icon.h"

namespace kestrune::shell {

struct AppContext {
  ShellConfig config;
  const AssetTable* assets = nullptr;  // a generated table, which lives as long as the program
  WindowIcon window_icon;
};

// kestrune's context around the given asset table: product_shell_config() and the default
// window icon. Cannot fail: every part is a constant.
AppContext build_app_context(const AssetTable& assets);

}  // namespace kestrune::shell
