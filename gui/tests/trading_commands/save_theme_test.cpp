// save_theme: the held settings' theme and the file.
#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace kestrune::settings {
namespace {

using SaveTheme = SettingsFixture;

// The theme is pasted into the JSON unescaped.
std::string theme_argument(const std::string& theme) { return R"({"theme":")" + theme + R"("})"; }

// "default" and the empty string remove the theme. The match is case-sensitive, so "Default" is
// stored as a name.
TEST_F(SaveTheme, StoresANameAndRemovesTheThemeForDefaultOrEmpty) {
  hold(config::Config{});
  const struct {
    std::string chosen;
    std::optional<std::string> stored;
  } cases[] = {
      {"metal", "metal"}, {"default", std::nullopt}, {"neon", "neon"}, {"", std::nullopt}, {"Default", "Default"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.chosen);
    ASSERT_EQ(reply_of("save_theme", theme_argument(row.chosen)), "null");
    EXPECT_EQ(held()->theme, row.stored);
    // Each save writes the file, and it loads back with the same theme.
    const auto on_disk = config_on_disk();
    ASSERT_TRUE(on_disk) << on_disk.error().text();
    EXPECT_EQ(on_disk->theme, row.stored);
  }
}

TEST_F(SaveTheme, WithoutSettingsDoesNothing) {
  // With no settings held the reply is still null, yet nothing is held and no file is written.
  EXPECT_EQ(reply_of("save_theme", theme_argument("metal")), "null");
  EXPECT_EQ(held(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(config_file()));
}

TEST_F(SaveTheme, AFailedWriteKeepsTheThemeInMemory) {
  hold(config::Config{});
  block_config_file();
  const std::string reply = reply_of("save_theme", theme_argument("metal"));
  EXPECT_TRUE(
      reply.starts_with("error: Failed to save config: config error: Failed to write " + config_file().string() + ": "))
      << reply;
  // The failed write comes after the held theme is changed, so memory and get_config already show
  // "metal".
  EXPECT_EQ(held()->theme, "metal");
  const std::string config_reply = reply_of("get_config");
  EXPECT_TRUE(config_reply.ends_with(R"("theme":"metal"})")) << config_reply;
}

}  // namespace
}  // namespace kestrune::settings
