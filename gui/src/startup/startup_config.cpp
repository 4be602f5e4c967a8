#include "startup/startup_config.h"

#include <string>
#include <utility>

#include "config/config_file.h"
#include "config/credentials.h"

namespace kestrune::startup {
namespace {

bool present_and_non_empty(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

std::optional<config::Config> load_startup_config(const std::filesystem::path& path,
                                                  config::CredentialBackend& credentials) {
  auto loaded = config::load_config_file(path);
  if (!loaded) return std::nullopt;
  config::Config config = std::move(*loaded);

  const std::optional<std::string> username = std::exchange(config.broker.username, std::nullopt);
  const std::optional<std::string> password = std::exchange(config.broker.password, std::nullopt);
  if (present_and_non_empty(username) && present_and_non_empty(password) &&
      config::save_credentials(credentials, *username, *password)) {
    // A failed rewrite leaves the login in the file as well as in the store; the next
    // start tries again.
    static_cast<void>(config::write_config(config, path));
  }
  return config;
}

}  // namespace kestrune::startup
