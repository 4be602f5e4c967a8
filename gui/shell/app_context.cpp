#include "shell/app_context.h"

namespace kestrune::shell {

AppContext build_app_context(const AssetTable& assets) {
  return {.config = product_shell_config(), .assets = &assets, .window_icon = default_window_icon()};
}

}  // namespace kestrune::shell
