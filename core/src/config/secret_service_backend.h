#pragma once
// The credential store on Linux: the freedesktop Secret Service (gnome-keyring and its
// peers) reached over the session bus through libsecret, in the default collection.
#include <chrono>

#include "config/credential_backend.h"

namespace kestrune::config {

class SecretServiceBackend final : public CredentialBackend {
 public:
  // Long enough for the user to answer the store's own unlock prompt.
  static constexpr std::chrono::milliseconds default_call_limit{60'000};

  // A call that has not finished after `call_limit` (a store that hangs, or a prompt left
  // open) is cancelled and fails with kind Other.
  explicit SecretServiceBackend(std::chrono::milliseconds call_limit = default_call_limit);

  std::expected<std::string, CredentialError> read_secret(std::string_view service, std::string_view user) override;
  std::expected<void, CredentialError> store_secret(std::string_view service, std::string_view user,
                                                    std::string_view secret) override;

 private:
  std::chrono::milliseconds m_call_limit;
};

// The process's store, with the default call limit.
SecretServiceBackend& secret_service_backend();

}  // namespace kestrune::config
