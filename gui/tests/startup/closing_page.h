#pragma once
// pages/index.html as an asset table: a page that asks for the version and, when the
// answer is the build version, closes its window.
#include "shell/asset_table.h"

namespace kestrune::startup {

const shell::AssetTable& closing_page();

}  // namespace kestrune::startup
