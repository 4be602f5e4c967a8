#pragma once
// The front end carried in the program: index.html, styles.css and the scripts of this
// folder, compressed at build time (gui/tools).
#include "shell/asset_table.h"

namespace kestrune::frontend {

const shell::AssetTable& asset_table();

}  // namespace kestrune::frontend
