#pragma once
// The settings commands through the dispatcher, with the configuration file in a fresh
// APPDATA folder. Commands reach the in-memory credential store; KeyringSettingsFixture
// gives them the real Secret Service instead.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "config/config_file.h"
#include "config/secret_service_backend.h"
#include "dispatcher_fixture.h"
#include "scoped_env.h"

namespace kestrune::settings {

// A save_config argument object around the given ConfigPayload members.
inline std::string config_argument(const std::string& members) { return R"({"config":{)" + members + "}}"; }

// The five keys save_config requires.
inline const std::string required_members =
    R"("base_url":"https://demo.example","username":"alice","password":"s3cret","account_id":"","allow_live":false)";

class SettingsFixture : public app::DispatcherFixture {
 protected:
  SettingsFixture() = default;
  explicit SettingsFixture(config::CredentialBackend& store) : DispatcherFixture(store) {}

  // The reply's JSON, or "error: " and the refusal; plain text, so a mismatch reads well.
  std::string reply_of(const std::string& command, const std::string& args_json = "{}") {
    const auto outcome = outcome_of(command, args_json);
    return outcome ? *outcome : "error: " + outcome.error();
  }

  std::filesystem::path config_file() const { return appdata.path() / "kestrune" / "config.toml"; }

  // The file as start-up would load it.
  broker::Result<config::Config> config_on_disk() const { return config::load_config_file(config_file()); }

  std::string config_file_text() const {
    std::ifstream file(config_file(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // A folder where the file should be, so every write of it fails.
  void block_config_file() const { std::filesystem::create_directories(config_file()); }

  void hold(config::Config config) { gui->config.store(std::move(config)); }
  std::optional<config::Config> held() const { return gui->config.load(); }

  config::TempFolder appdata;
  config::ScopedEnv appdata_variable{"APPDATA", appdata.path().string()};
};

// The real Secret Service. scripts/with-keyring.sh runs the suite in a private D-Bus session
// with a fresh, unlocked gnome-keyring, so the user's own keyring is never touched.
class KeyringSettingsFixture : public SettingsFixture {
 protected:
  KeyringSettingsFixture() : SettingsFixture(config::secret_service_backend()) {}

  void SetUp() override {
    std::unique_ptr<gchar, decltype(&g_free)> daemon(g_find_program_in_path("gnome-keyring-daemon"), g_free);
    if (!daemon) GTEST_SKIP() << "gnome-keyring is not installed";
    ASSERT_NE(std::getenv("KESTRUNE_KEYRING_SESSION"), nullptr)
        << "run these tests under scripts/with-keyring.sh, which provides a private keyring";
  }
};

}  // namespace kestrune::settings
