/*
 * Tests that a login saved through save_credentials comes back unchanged from load_credentials,
 * using MemoryCredentialBackend as the store. Its fail() makes every read and write of one
 * (service, user) entry return a chosen CredentialError. The tests check how such failures become
 * config BrokerErrors: only a failed user-name read gets a hint chosen by the error kind. They
 * also check that saving writes the user name before the password and stops at the first failure.
 */
#include "config/credentials.h"

#include <gtest/gtest.h>

#include "memory_credential_backend.h"

namespace kestrune::config {
namespace {

TEST(Credentials, SaveThenLoadGivesTheSameTextsUnchanged) {
  MemoryCredentialBackend store;
  // The first login has outer spaces, a non-ASCII letter and a tab, and the second is all empty.
  // Saving the second into the same store overwrites the first, so each load must give back
  // exactly the latest texts, with no trimming or re-encoding.
  for (const Credentials& login : {Credentials{" alice é ", "pa ss\tword"}, Credentials{"", ""}}) {
    ASSERT_TRUE(save_credentials(store, login.username, login.password));
    EXPECT_EQ(load_credentials(store), login);
  }
  using Entry = MemoryCredentialBackend::Entry;
  // Even after two saves the store holds exactly two entries, both under service "kestrune", one
  // per field.
  EXPECT_EQ(store.secrets().size(), 2u);
  EXPECT_TRUE(store.secrets().contains(Entry{"kestrune", "username"}));
  EXPECT_TRUE(store.secrets().contains(Entry{"kestrune", "password"}));
}

// Only a failed user-name read carries a hint. The detail is "Failed to load credentials: ", then
// the backend's own detail ("broken"), then an em dash and the hint for that kind.
TEST(Credentials, UserNameFailureCarriesTheHintOfItsKind) {
  const struct {
    CredentialErrorKind kind;
    const char* detail;
  } cases[] = {
      {CredentialErrorKind::NoEntry,
       "Failed to load credentials: broken \u2014 No credentials saved. Open Settings and enter your broker "
       "username/password."},
      {CredentialErrorKind::NoStorageAccess,
       "Failed to load credentials: broken \u2014 No keyring backend available. Make sure the desktop secret service "
       "(gnome-keyring-daemon on Linux desktops) is running and unlocked, and that libsecret's Secret Service support "
       "is enabled."},
      {CredentialErrorKind::Other,
       "Failed to load credentials: broken \u2014 Check that your OS keyring service is running."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    MemoryCredentialBackend store;
    ASSERT_TRUE(save_credentials(store, "alice", "secret"));
    // The failure is set after saving, so the entry exists and the chosen kind, not a missing
    // entry, drives the message.
    store.fail("kestrune", "username", {c.kind, "broken"});
    auto loaded = load_credentials(store);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), broker::BrokerError::Kind::Config);
    EXPECT_EQ(loaded.error().detail(), c.detail);
  }
}

// A password read that fails with NoEntry gets no hint, unlike the same kind on the user name. The
// text is the "config error: " prefix followed by the detail.
TEST(Credentials, PasswordFailureHasNoHint) {
  MemoryCredentialBackend store;
  ASSERT_TRUE(save_credentials(store, "alice", "secret"));
  store.fail("kestrune", "password", {CredentialErrorKind::NoEntry, "gone"});
  auto loaded = load_credentials(store);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().text(), "config error: Failed to load password from keyring: gone");
}

// The user name is written first. When that write fails, the password is never attempted, and the
// error text names the field that failed.
TEST(Credentials, SaveStopsAtTheFirstFailedEntry) {
  MemoryCredentialBackend store;
  store.fail("kestrune", "username", {CredentialErrorKind::NoStorageAccess, "no bus"});
  auto saved = save_credentials(store, "alice", "secret");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text(), "config error: Failed to save username to keyring: no bus");
  EXPECT_TRUE(store.secrets().empty()) << "the password must not be stored after the user name failed";

  // When only the password write fails, the user name written before it is not rolled back.
  MemoryCredentialBackend other;
  other.fail("kestrune", "password", {CredentialErrorKind::Other, "refused"});
  saved = save_credentials(other, "alice", "secret");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text(), "config error: Failed to save password to keyring: refused");
  EXPECT_EQ(other.secrets().at({"kestrune", "username"}), "alice") << "the stored user name stays";
}

}  // namespace
}  // namespace kestrune::config
