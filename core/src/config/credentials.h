#pragma once
// The broker login, kept in the credential store under the service "kestrune" as the two
// entries "username" and "password". Nothing is cached: every call reads or writes the
// store anew.
#include <string>

#include "broker/error.h"
#include "config/credential_backend.h"

namespace kestrune::config {

struct Credentials {
  std::string username;
  std::string password;

  friend bool operator==(const Credentials&, const Credentials&) = default;
};

// The user name and then the password. A failure on the user name carries a hint chosen by
// the kind of failure.
broker::Result<Credentials> load_credentials(CredentialBackend& backend);
// The user name and then the password; when the user name fails, the password is not
// stored. Texts are stored as given, empty ones included.
broker::Result<void> save_credentials(CredentialBackend& backend, const std::string& username,
                                      const std::string& password);

// The same on the process's Secret Service store.
broker::Result<Credentials> load_credentials();
broker::Result<void> save_credentials(const std::string& username, const std::string& password);

}  // namespace kestrune::config
