/*
 * Assembles the shell's AppContext from build-time constants around the caller's asset table, and
 * fails only when the granted permission table does not resolve.
 */
#include "shell/app_context.h"

#include "shell/granted_permissions.h"

namespace kestrune::shell {

std::expected<AppContext, std::string> build_app_context(const AssetTable& assets) {
  auto permissions = granted_permission_table();
  // The resolver's own message is kept after a fixed prefix, so the caller sees why the grant
  // failed.
  if (!permissions) return std::unexpected("The window permissions do not resolve: " + permissions.error());
  return AppContext{.config = product_shell_config(),
                    .assets = &assets,
                    .permissions = std::move(*permissions),
                    .window_icon = default_window_icon()};
}

}  // namespace kestrune::shell
