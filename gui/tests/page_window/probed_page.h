#pragma once
// The embedded front end with the probe script added after the page's own script.
#include "shell/asset_table.h"

namespace kestrune::page_window {

const shell::AssetTable& probed_page();

}  // namespace kestrune::page_window
