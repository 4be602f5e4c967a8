// Configuring through the dialog with the keyboard: the login goes to the keyring, never
// into config.toml, and the platform's address is kept in the file.
#include <gtest/gtest.h>

#include "desktop_tool.h"
#include "polling.h"
#include "trading_session.h"

namespace kestrune::e2e {
namespace {

std::string keyring_entry(const std::string& entry) {
  return desktop_tool({"secret-tool", "lookup", "service", "kestrune", "username", entry});
}

TEST(ConfigureThroughTheDialog, LoginLandsInTheKeyringAndNotInTheFile) {
  // The keyring outlives a run: start without the program's entries.
  for (const char* entry : {"username", "password"}) {
    desktop_tool({"secret-tool", "clear", "service", "kestrune", "username", entry});
  }
  TradingSession session;
  // Settings naming another platform and no login: the user moves to this one.
  session.write_config("[broker]\nbroker_type = \"dxtrade\"\nbase_url = \"https://platform.invalid\"\n");
  ASSERT_TRUE(session.start_program()) << session.failure();
  ASSERT_TRUE(session.wait_until_page_listens()) << session.failure();

  // The dialog opens with the address field focused; the keys typed before it shows would
  // go to the page, so its fields are typed only once the dialog is there.
  ASSERT_TRUE(session.press_to_focus("Escape", "cfg-url")) << session.failure();
  session.window().press("ctrl+a");
  session.window().type(session.fake().base_url());
  ASSERT_TRUE(session.press_to_focus("Tab", "cfg-user")) << session.failure();
  session.window().type(std::string(fake_username));
  ASSERT_TRUE(session.press_to_focus("Tab", "cfg-pass")) << session.failure();
  session.window().type(std::string(fake_password));
  session.window().save_picture("configure_dialog_filled");
  session.window().press("Return");

  // The program stores the login, then writes the file.
  const std::string base_url_line = "base_url = \"" + session.fake().base_url() + "\"";
  ASSERT_TRUE(eventually(
      [&] {
        return keyring_entry("password") == fake_password &&
               session.config_text().find(base_url_line) != std::string::npos;
      },
      hang_limit))
      << session.config_text() << session.failure();
  EXPECT_EQ(keyring_entry("username"), fake_username);
  const std::string config = session.config_text();
  EXPECT_EQ(config.find("username"), std::string::npos) << config;
  EXPECT_EQ(config.find("password"), std::string::npos) << config;
  EXPECT_EQ(config.find(fake_password), std::string::npos) << config;
  session.window().save_picture("configure_saved");
}

}  // namespace
}  // namespace kestrune::e2e
