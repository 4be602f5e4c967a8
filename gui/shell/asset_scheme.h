#pragma once
// The app scheme: every request under kestrune://localhost/ is answered from the asset
// table alone (no file-system fallback); HTML pages carry the completed policy.
#include <webkit2/webkit2.h>

#include <string>

#include "shell/asset_table.h"

namespace kestrune::shell {

// Registers the scheme on `context` and marks it secure (so pages are secure contexts) and
// CORS-enabled (so it can be navigated to and fetched from). `assets` must outlive the
// context. A path not in the table is answered 404.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets, std::string policy);

}  // namespace kestrune::shell
