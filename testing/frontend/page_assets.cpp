// Writes the program's embedded front end as the shell serves it, as one JSON object on
// standard output: each request path with its content type, its served text and, for an
// HTML page, the completed content-security policy. The page tests serve exactly this.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "frontend/asset_table.h"
#include "shell/content_security_policy.h"
#include "shell/shell_config.h"

int main() {
  const auto& table = kestrune::frontend::asset_table();
  const std::string policy = kestrune::shell::product_shell_config().content_security_policy;
  nlohmann::json files = nlohmann::json::object();
  for (const auto& asset : table.assets) {
    const auto body = kestrune::shell::served_bytes(asset);
    if (!body) {
      std::cerr << "page_assets: " << asset.path << " does not decompress\n";
      return 1;
    }
    nlohmann::json file = {{"contentType", asset.content_type}, {"body", *body}};
    if (kestrune::shell::is_html_page(asset)) file["policy"] = kestrune::shell::page_policy(policy, table, asset);
    files[std::string(asset.path)] = std::move(file);
  }
  std::cout << files.dump() << '\n';
  return std::cout ? 0 : 1;
}
