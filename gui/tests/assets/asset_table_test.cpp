// Generated asset tables as the shell serves them: exact lookup, the files as written, the
// script hashes and the policy each page is sent with.
#include "shell/asset_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture_table.h"
#include "frontend/asset_table.h"
#include "shell/content_security_policy.h"
#include "shell/shell_config.h"
#include "tools/script_hash.h"

namespace kestrune::shell {
namespace {

using tools::sha256_source;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string_view> paths_of(const AssetTable& table) {
  std::vector<std::string_view> paths;
  for (const auto& asset : table.assets) paths.push_back(asset.path);
  return paths;
}

const Asset& found(const AssetTable& table, std::string_view path) {
  const Asset* asset = table.find(path);
  if (asset == nullptr) throw std::runtime_error("no asset " + std::string(path));
  return *asset;
}

// The page's scripts in their loading order.
const std::vector<std::string_view> page_scripts{"/main.js",    "/views.js",   "/order_bar.js",
                                                 "/hotkeys.js", "/locates.js", "/config_dialog.js"};

TEST(ProductAssets, EveryFileServedAsWrittenWithItsContentType) {
  const AssetTable& table = frontend::asset_table();
  std::vector<std::string_view> paths{"/styles.css"};
  paths.insert(paths.end(), page_scripts.begin(), page_scripts.end());
  paths.push_back("/index.html");
  EXPECT_EQ(paths_of(table), paths);
  std::vector<std::pair<std::string_view, std::string_view>> expected{{"/styles.css", "text/css"},
                                                                      {"/index.html", "text/html"}};
  for (const std::string_view script : page_scripts) expected.emplace_back(script, "text/javascript");
  for (const auto& [path, content_type] : expected) {
    const Asset& asset = found(table, path);
    EXPECT_EQ(asset.content_type, content_type);
    EXPECT_EQ(served_bytes(asset), read_file(KESTRUNE_FRONTEND_DIR + std::string(path))) << path;
  }
}

TEST(ProductAssets, OnlyTheExactPathsAreFound) {
  const AssetTable& table = frontend::asset_table();
  for (const std::string_view path : {"/INDEX.html", "/Main.js", "/", "", "index.html", "/index.html/",
                                      "/index.html?x=1", "//index.html", "/favicon.ico", "/../index.html"}) {
    EXPECT_EQ(table.find(path), nullptr) << path;
  }
}

TEST(ProductAssets, TheIndexPolicyAddsSelfEveryScriptFileAndTheInlineScript) {
  const AssetTable& table = frontend::asset_table();
  std::string file_sources;
  for (const std::string_view script : page_scripts) {
    file_sources += tools::script_file_source(read_file(KESTRUNE_FRONTEND_DIR + std::string(script))) + " ";
    EXPECT_TRUE(found(table, script).page_script_hashes.empty()) << script;
  }
  const std::string index = read_file(KESTRUNE_FRONTEND_DIR "/index.html");
  // The version-badge script is the page's last script element and its only inline one.
  const std::size_t open = index.rfind("<script>") + 8;
  const std::string badge_script = tools::crlf_to_lf(index.substr(open, index.find("</script>", open) - open));

  const std::string configured = product_shell_config().content_security_policy;
  EXPECT_EQ(configured, "default-src 'self'; style-src 'self' 'unsafe-inline';");
  EXPECT_EQ(configured.size(), 53u);
  EXPECT_EQ(page_policy(configured, table, found(table, "/index.html")),
            configured + " script-src 'self' " + file_sources + sha256_source(badge_script) + ";");
  EXPECT_TRUE(found(table, "/styles.css").page_script_hashes.empty());
}

TEST(FixtureAssets, FilesWithCrLfAreStoredAsWrittenAndHashedInTheirLfForm) {
  // pages/.gitattributes keeps the fixture's CR LF line ends through any checkout.
  ASSERT_NE(read_file(KESTRUNE_FIXTURE_PAGES "/app.js").find("\r\n"), std::string::npos);
  const AssetTable& table = fixture_table();
  for (const std::string_view path : {"/look.css", "/app.js", "/index.html"}) {
    EXPECT_EQ(served_bytes(found(table, path)), read_file(KESTRUNE_FIXTURE_PAGES + std::string(path))) << path;
  }
  ASSERT_EQ(table.script_file_hashes.size(), 1u);
  EXPECT_EQ(table.script_file_hashes[0], sha256_source("\"use strict\";\nwindow.app = true;\n"));
  // The commented-out script adds nothing; the element without content adds nothing.
  const Asset& index = found(table, "/index.html");
  ASSERT_EQ(index.page_script_hashes.size(), 2u);
  EXPECT_EQ(index.page_script_hashes[0], sha256_source("\n  window.first = 1;\n"));
  EXPECT_EQ(index.page_script_hashes[1], sha256_source("window.second = \"</b>\";"));
  EXPECT_EQ(page_policy("default-src 'self';", table, index),
            "default-src 'self'; script-src 'self' " + sha256_source("\"use strict\";\nwindow.app = true;\n") + " " +
                sha256_source("\n  window.first = 1;\n") + " " + sha256_source("window.second = \"</b>\";") + ";");
}

}  // namespace
}  // namespace kestrune::shell
