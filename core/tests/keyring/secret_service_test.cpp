/*
 * Checks that logins saved through the desktop Secret Service read back byte for byte, and that an
 * empty keyring, a missing password, an unreachable bus and a service that never replies each give
 * their own error text. SetUp skips the suite when gnome-keyring-daemon is not on PATH. It fails
 * when KESTRUNE_KEYRING_SESSION is unset, which is how a private session is signalled.
 * SeparateServiceBackend appends the running test's name to every service name, so tests that need
 * an empty keyring see none of the entries written by others. The bus and timeout cases run inside
 * EXPECT_EXIT children, because the first call in a process fixes its bus connection for the rest
 * of that process.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "config/credentials.h"
#include "config/secret_service_backend.h"

// These tests use a real Secret Service. scripts/with-keyring.sh runs them in a private
// D-Bus session with a fresh, unlocked gnome-keyring, so the user's own keyring is never
// touched.
namespace kestrune::config {
namespace {

// Only whether the PATH lookup found the program matters. The unique_ptr frees the string that
// g_find_program_in_path returns.
bool gnome_keyring_installed() {
  std::unique_ptr<gchar, decltype(&g_free)> program(g_find_program_in_path("gnome-keyring-daemon"), g_free);
  return program != nullptr;
}

// Keeps each test's entries apart from the others' in the shared session keyring.
class SeparateServiceBackend final : public CredentialBackend {
 public:
  // `suffix` is the current test's name (see separate_store), so each test gets service names of
  // its own.
  explicit SeparateServiceBackend(std::string suffix) : m_suffix(std::move(suffix)) {}

  // The service name becomes "service-suffix". For example, "kestrune" in UserNameWithoutPassword
  // becomes "kestrune-UserNameWithoutPassword". The user key passes through unchanged.
  std::expected<std::string, CredentialError> read_secret(std::string_view service, std::string_view user) override {
    return m_store.read_secret(std::string(service) + "-" + m_suffix, user);
  }
  // Uses the same mapping as read_secret, so a read through the same object finds what was stored.
  std::expected<void, CredentialError> store_secret(std::string_view service, std::string_view user,
                                                    std::string_view secret) override {
    return m_store.store_secret(std::string(service) + "-" + m_suffix, user, secret);
  }

 private:
  // Every call goes to this default-built backend; the wrapper only rewrites the service name.
  SecretServiceBackend m_store;
  std::string m_suffix;
};

class SecretService : public ::testing::Test {
 protected:
  // The skip is checked before the assertion, so a machine without the daemon skips the test
  // instead of failing it. The threadsafe death-test style re-runs the test binary for each
  // EXPECT_EXIT child instead of forking a process that already holds GLib threads.
  void SetUp() override {
    if (!gnome_keyring_installed()) GTEST_SKIP() << "gnome-keyring is not installed";
    // Only the presence of the variable is checked; its value is never read.
    ASSERT_NE(std::getenv("KESTRUNE_KEYRING_SESSION"), nullptr)
        << "run these tests under scripts/with-keyring.sh, which provides a private keyring";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }

  // A new wrapper is built on each call, keyed by gtest's name for the running test.
  SeparateServiceBackend separate_store() {
    return SeparateServiceBackend(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
};

TEST_F(SecretService, SavedLoginReadsBackUnchanged) {
  // The cases use the default service with no separate store, and each one overwrites the one
  // before it. They cover non-ASCII text with spaces at the edges, empty strings, and a 10-byte
  // password built with an explicit length so that the NUL and "inside" are kept.
  for (const Credentials& login : {Credentials{"alice \u00e9", " pass word \u00fc "}, Credentials{"", ""},
                                   Credentials{"bob", std::string("nul\0inside", 10)}}) {
    ASSERT_TRUE(save_credentials(login.username, login.password));
    auto loaded = load_credentials();
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(*loaded, login);
  }
}

TEST_F(SecretService, NothingStoredAsksForTheLogin) {
  auto store = separate_store();
  // Nothing was ever stored under this test's suffixed service name, so the load has to fail.
  auto loaded = load_credentials(store);
  ASSERT_FALSE(loaded);
  const std::string text = loaded.error().text();
  // Passing 0 as the position makes rfind match only at index 0, so this is a starts-with check.
  EXPECT_EQ(text.rfind("config error: Failed to load credentials: ", 0), 0u) << text;
  const std::string hint = " \u2014 No credentials saved. Open Settings and enter your broker username/password.";
  EXPECT_TRUE(text.ends_with(hint)) << text;
}

TEST_F(SecretService, UserNameWithoutPassword) {
  auto store = separate_store();
  // Only the username entry exists, so the load gets past it and fails on the password.
  ASSERT_TRUE(store.store_secret("kestrune", "username", "alice"));
  auto loaded = load_credentials(store);
  ASSERT_FALSE(loaded);
  // The detail is checked instead of the full text, so only the password-stage prefix is fixed.
  EXPECT_EQ(loaded.error().detail().rfind("Failed to load password from keyring: ", 0), 0u) << loaded.error().detail();
}

// Each case runs in a fresh process: the first call fixes the process's bus connection.
TEST_F(SecretService, NoSessionBusGivesTheNoBackendHint) {
  // These are two ways of having no bus: an address pointing at a socket that does not exist, and
  // no address at all, where the empty string means the variable is unset.
  for (const char* address : {"unix:path=/nonexistent/kestrune-bus", ""}) {
    // Labels any failure with the address that was in use.
    SCOPED_TRACE(address);
    // The child prints the load result and then the save result, one per line, and exits 0. The
    // pattern needs the no-backend hint after the load prefix on the first line, and only the save
    // prefix on the second.
    EXPECT_EXIT(
        {
          ::unsetenv("DISPLAY");
          ::unsetenv("XDG_RUNTIME_DIR");
          if (*address == '\0') {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
          } else {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
          }
          auto loaded = load_credentials();
          auto saved = save_credentials("alice", "secret");
          std::fprintf(stderr, "%s\n%s\n", loaded ? "loaded" : loaded.error().text().c_str(),
                       saved ? "saved" : saved.error().text().c_str());
          std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "config error: Failed to load credentials: .+ \u2014 No keyring backend available\\. Make sure the desktop "
        "secret service \\(gnome-keyring-daemon on Linux desktops\\) is running and unlocked, and that libsecret's "
        "Secret Service support is enabled\\.\n"
        "config error: Failed to save username to keyring: ");
  }
}

// A service that takes its name on the bus and never answers: the call is cancelled at the
// limit instead of waiting for ever.
void own_name_and_stay_silent(const char* name) {
  // Any failed step ends the child with code 3. The caller's ExitedWithCode(0) turns that into a
  // test failure instead of a hang.
  GError* error = nullptr;
  // Looks up the session bus address for this process.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) std::exit(3);
  // Opens a connection of its own from that address. The flags make it authenticate as a client
  // and register with the bus daemon, which has to happen before it can request a name.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (connection == nullptr) std::exit(3);
  // Only whether a reply came back is checked; its content is not examined.
  GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (reply == nullptr) std::exit(3);
  g_variant_unref(reply);
  // The filter sees every message on the connection. Returning nullptr drops an incoming method
  // call, so any caller of the owned name never gets a reply or an error.
  g_dbus_connection_add_filter(
      connection,
      [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
          // The filter owns the message it is handed, so it releases the message before dropping
          // it.
          g_object_unref(message);
          return nullptr;
        }
        // Outgoing messages, replies and signals pass through unchanged.
        return message;
      },
      nullptr, nullptr);
  // The connection lives until the process ends.
}

TEST_F(SecretService, CallToAServiceThatNeverAnswersEndsAtTheLimit) {
  // The name is owned before the variable is set and the backend is built with a 100 ms limit.
  // Both calls must then fail with kind Other, or the child exits 1. The pattern also needs the
  // same timeout message twice, read first and then store.
  EXPECT_EXIT(
      {
        const char* silent_name = "com.marvolent.kestrune.SilentSecrets";
        own_name_and_stay_silent(silent_name);
        ::setenv("SECRET_SERVICE_BUS_NAME", silent_name, 1);
        SecretServiceBackend store(std::chrono::milliseconds(100));
        auto read = store.read_secret("kestrune", "username");
        auto stored = store.store_secret("kestrune", "username", "alice");
        const bool other = !read && read.error().kind == CredentialErrorKind::Other && !stored &&
                           stored.error().kind == CredentialErrorKind::Other;
        std::fprintf(stderr, "%s\n%s\n", read ? "read" : read.error().message.c_str(),
                     stored ? "stored" : stored.error().message.c_str());
        std::exit(other ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "the Secret Service did not answer within 100 ms\nthe Secret Service did not answer within 100 ms");
}

}  // namespace
}  // namespace kestrune::config
