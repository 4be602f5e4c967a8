#pragma once
// The operating system's credential store as the system uses it: a secret text per
// (service, user name) entry in the default store. The Secret Service implements it in the
// product; tests put an in-memory store behind the same interface.
#include <expected>
#include <string>
#include <string_view>

namespace kestrune::config {

enum class CredentialErrorKind {
  NoEntry,          // nothing is stored under this service and user name
  NoStorageAccess,  // no credential store can be reached, or it is locked
  Other,
};

struct CredentialError {
  CredentialErrorKind kind;
  // The store's own message. It never holds a secret.
  std::string message;
};

class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;

  virtual std::expected<std::string, CredentialError> read_secret(std::string_view service, std::string_view user) = 0;
  // Replaces any secret stored earlier for the entry.
  virtual std::expected<void, CredentialError> store_secret(std::string_view service, std::string_view user,
                                                            std::string_view secret) = 0;
};

}  // namespace kestrune::config
