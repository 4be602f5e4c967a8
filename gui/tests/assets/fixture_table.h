#pragma once
// The asset table generated from pages/ by the same build step as the product's.
#include "shell/asset_table.h"

namespace kestrune::shell {

const AssetTable& fixture_table();

}  // namespace kestrune::shell
