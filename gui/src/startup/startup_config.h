#pragma once
// The configuration a run starts with, and the move of a login found in the file to the
// credential store.
#include <filesystem>
#include <optional>

#include "config/config.h"
#include "config/credential_backend.h"

namespace kestrune::startup {

// The configuration in the file at `path`; nothing when it cannot be loaded, which is no
// error (the page then offers to create one) and writes nothing anywhere.
//
// A login in the file leaves the Config in every case. When both its user name and its
// password are non-empty they are saved to `credentials` and, only once that succeeded,
// the file is written again without them. Other logins, and failures of the store or of
// the rewrite, leave the file as it was, without a message.
std::optional<config::Config> load_startup_config(const std::filesystem::path& path,
                                                  config::CredentialBackend& credentials);

}  // namespace kestrune::startup
