/*
 * Loads and saves the broker login through any CredentialBackend, as two entries under one
 * service. A store failure becomes a config-kind BrokerError that carries the store's own message.
 * The overloads without a backend use secret_service_backend().
 */
#include "config/credentials.h"

#include "config/secret_service_backend.h"

namespace kestrune::config {
namespace {

using broker::BrokerError;

constexpr std::string_view credential_service = "kestrune";
constexpr std::string_view username_entry = "username";
constexpr std::string_view password_entry = "password";

// Picks the hint by failure kind. Other, and any value outside the enum, leave the switch and get
// the generic hint.
std::string_view load_hint(CredentialErrorKind kind) {
  switch (kind) {
    case CredentialErrorKind::NoEntry:
      return "No credentials saved. Open Settings and enter your broker username/password.";
    case CredentialErrorKind::NoStorageAccess:
      return "No keyring backend available. Make sure the desktop secret service (gnome-keyring-daemon on Linux "
             "desktops) is running and unlocked, and that libsecret's Secret Service support is enabled.";
    case CredentialErrorKind::Other:
      break;
  }
  return "Check that your OS keyring service is running.";
}

}  // namespace

broker::Result<Credentials> load_credentials(CredentialBackend& backend) {
  auto username = backend.read_secret(credential_service, username_entry);
  if (!username) {
    return std::unexpected(BrokerError::config("Failed to load credentials: " + username.error().message + " \u2014 " +
                                               std::string(load_hint(username.error().kind))));
  }
  // The password is read only after the user name succeeded, and its failure carries no hint.
  auto password = backend.read_secret(credential_service, password_entry);
  if (!password) {
    return std::unexpected(BrokerError::config("Failed to load password from keyring: " + password.error().message));
  }
  return Credentials{std::move(*username), std::move(*password)};
}

broker::Result<void> save_credentials(CredentialBackend& backend, const std::string& username,
                                      const std::string& password) {
  // Returns before the password is touched when the user name cannot be stored.
  if (auto stored = backend.store_secret(credential_service, username_entry, username); !stored) {
    return std::unexpected(BrokerError::config("Failed to save username to keyring: " + stored.error().message));
  }
  // When this step fails, the new user name is already stored, so it now sits beside the password
  // stored earlier.
  if (auto stored = backend.store_secret(credential_service, password_entry, password); !stored) {
    return std::unexpected(BrokerError::config("Failed to save password to keyring: " + stored.error().message));
  }
  return {};
}

broker::Result<Credentials> load_credentials() { return load_credentials(secret_service_backend()); }

broker::Result<void> save_credentials(const std::string& username, const std::string& password) {
  return save_credentials(secret_service_backend(), username, password);
}

}  // namespace kestrune::config
