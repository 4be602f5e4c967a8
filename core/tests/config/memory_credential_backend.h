#pragma once
// A credential store in memory for unit tests, able to fail any entry with a chosen error.
#include <map>
#include <string>
#include <utility>

#include "config/credential_backend.h"

namespace kestrune::config {

class MemoryCredentialBackend final : public CredentialBackend {
 public:
  using Entry = std::pair<std::string, std::string>;  // (service, user)

  // Every later read and store of the entry fails with `error`.
  void fail(const std::string& service, const std::string& user, CredentialError error) {
    m_failures[{service, user}] = std::move(error);
  }

  const std::map<Entry, std::string>& secrets() const { return m_secrets; }

  std::expected<std::string, CredentialError> read_secret(std::string_view service, std::string_view user) override {
    const Entry entry{std::string(service), std::string(user)};
    if (auto failure = m_failures.find(entry); failure != m_failures.end()) return std::unexpected(failure->second);
    auto secret = m_secrets.find(entry);
    if (secret == m_secrets.end()) {
      return std::unexpected(CredentialError{CredentialErrorKind::NoEntry, "no entry " + entry.second});
    }
    return secret->second;
  }

  std::expected<void, CredentialError> store_secret(std::string_view service, std::string_view user,
                                                    std::string_view secret) override {
    const Entry entry{std::string(service), std::string(user)};
    if (auto failure = m_failures.find(entry); failure != m_failures.end()) return std::unexpected(failure->second);
    m_secrets[entry] = std::string(secret);
    return {};
  }

 private:
  std::map<Entry, std::string> m_secrets;
  std::map<Entry, CredentialError> m_failures;
};

}  // namespace kestrune::config
