#pragma once
// The embedded front end with the load bench's probe (page_load_probe.js) after its scripts.
#include "shell/asset_table.h"

namespace kestrune::bench {

const shell::AssetTable& page_load_page();

}  // namespace kestrune::bench
