/*
 * Reads and stores credentials in the Secret Service through libsecret's synchronous password
 * calls, under one schema keyed by service and username. Each call takes the process-wide mutex,
 * then builds a CallDeadline whose watcher thread cancels a GCancellable once the limit passes.
 * open_store first checks that the service can be reached; the lookup or store then runs with the
 * same cancellable. credential_error reports an expired deadline as a timeout before it looks at
 * the error, and otherwise sorts the error into NoStorageAccess or Other with kind_of.
 */
#include "config/secret_service_backend.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace kestrune::config {
namespace {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// Items carry the schema name and the two attributes, so a lookup finds only our entries.
const SecretSchema* credential_schema() {
  // Built once, on first use. The zero-initialised attribute array leaves the entry after
  // "username" empty, and that empty entry ends libsecret's attribute list.
  static const SecretSchema schema = [] {
    SecretSchema built{};
    built.name = "com.marvolent.kestrune.Credential";
    built.flags = SECRET_SCHEMA_NONE;
    built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    built.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return built;
  }();
  return &schema;
}

// libsecret's default store is shared by the whole process; one call at a time.
std::mutex& call_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Cancels the call's GCancellable when the limit passes before the call has finished.
class CallDeadline {
 public:
  // The watcher waits on its stop token with a predicate that never holds. It wakes only when the
  // destructor requests stop or when the limit passes, and it cancels only in the second case. It
  // reads m_limit and m_cancellable, which are initialised before m_watch because they are
  // declared first.
  explicit CallDeadline(std::chrono::milliseconds limit)
      : m_limit(limit), m_cancellable(g_cancellable_new()), m_watch([this](std::stop_token finished) {
          std::mutex mutex;
          std::unique_lock lock(mutex);
          std::condition_variable_any wake;
          wake.wait_for(lock, finished, m_limit, [] { return false; });
          if (!finished.stop_requested()) g_cancellable_cancel(m_cancellable.get());
        }) {}

  GCancellable* cancellable() const { return m_cancellable.get(); }
  // Only the watcher cancels, so true means the limit passed.
  bool expired() const { return g_cancellable_is_cancelled(m_cancellable.get()); }
  std::chrono::milliseconds limit() const { return m_limit; }

 private:
  std::chrono::milliseconds m_limit;
  ObjectPtr<GCancellable> m_cancellable;
  std::jthread m_watch;  // last: stopped and joined before the cancellable goes
};

// Errors that mean the bus or the service cannot be reached or started count as NoStorageAccess;
// any other D-Bus error is Other.
CredentialErrorKind kind_of(const GError& error) {
  if (error.domain == G_DBUS_ERROR) {
    switch (error.code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
      case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
      case G_DBUS_ERROR_SPAWN_FILE_INVALID:
      case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return CredentialErrorKind::NoStorageAccess;
      default:
        return CredentialErrorKind::Other;
    }
  }
  // A locked collection, or no default collection at all.
  if (error.domain == SECRET_ERROR &&
      (error.code == SECRET_ERROR_IS_LOCKED || error.code == SECRET_ERROR_NO_SUCH_OBJECT)) {
    return CredentialErrorKind::NoStorageAccess;
  }
  if (error.domain == G_IO_ERROR && error.code == G_IO_ERROR_CLOSED) return CredentialErrorKind::NoStorageAccess;
  return CredentialErrorKind::Other;
}

// A timed-out call is reported by its limit, e.g. "did not answer within 60000 ms" with the
// default limit, not by the cancellation error it produced.
CredentialError credential_error(ErrorPtr error, const CallDeadline& deadline) {
  if (deadline.expired()) {
    return {CredentialErrorKind::Other,
            "the Secret Service did not answer within " + std::to_string(deadline.limit().count()) + " ms"};
  }
  // Removes the remote D-Bus error name that GLib puts in front of the message, leaving only the
  // service's own text.
  g_dbus_error_strip_remote_error(error.get());
  return {kind_of(*error), error->message};
}

// Connects to the session bus and the Secret Service; a failure here means there is no
// store to reach at all.
std::expected<void, CredentialError> open_store(const CallDeadline& deadline) {
  GError* raw_error = nullptr;
  // Only whether the connection succeeds matters; the service reference is released when the
  // function returns.
  ObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, deadline.cancellable(), &raw_error));
  ErrorPtr error(raw_error);
  if (!error) return {};
  CredentialError failure = credential_error(std::move(error), deadline);
  // Any failure other than the deadline becomes NoStorageAccess, whatever kind_of chose.
  if (!deadline.expired()) failure.kind = CredentialErrorKind::NoStorageAccess;
  return std::unexpected(std::move(failure));
}

}  // namespace

SecretServiceBackend::SecretServiceBackend(std::chrono::milliseconds call_limit) : m_call_limit(call_limit) {}

std::expected<std::string, CredentialError> SecretServiceBackend::read_secret(std::string_view service,
                                                                              std::string_view user) {
  // Owned copies give the null-terminated strings that the varargs attribute list needs.
  const std::string service_text(service), user_text(user);
  // The lock is taken before the deadline starts, so time spent waiting for another call does not
  // count against this call's limit.
  std::lock_guard lock(call_mutex());
  CallDeadline deadline(m_call_limit);
  if (auto opened = open_store(deadline); !opened) return std::unexpected(opened.error());
  GError* raw_error = nullptr;
  ValuePtr value(secret_password_lookup_binary_sync(credential_schema(), deadline.cancellable(), &raw_error, "service",
                                                    service_text.c_str(), "username", user_text.c_str(), nullptr));
  if (ErrorPtr error(raw_error); error) return std::unexpected(credential_error(std::move(error), deadline));
  // No error and no value means nothing matched, e.g. "no secret stored for svc/user".
  if (!value) {
    return std::unexpected(
        CredentialError{CredentialErrorKind::NoEntry, "no secret stored for " + service_text + "/" + user_text});
  }
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // Built from the reported length, so bytes after an embedded NUL are kept.
  return std::string(bytes, length);
}

std::expected<void, CredentialError> SecretServiceBackend::store_secret(std::string_view service, std::string_view user,
                                                                        std::string_view secret) {
  // The item's label is the service and the user joined by a space, e.g. "svc user".
  const std::string service_text(service), user_text(user), label = service_text + " " + user_text;
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  std::lock_guard lock(call_mutex());
  CallDeadline deadline(m_call_limit);
  if (auto opened = open_store(deadline); !opened) return opened;
  GError* raw_error = nullptr;
  // Stores into the default collection under the same two attributes that read_secret looks up.
  secret_password_store_binary_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                    deadline.cancellable(), &raw_error, "service", service_text.c_str(), "username",
                                    user_text.c_str(), nullptr);
  if (ErrorPtr error(raw_error); error) return std::unexpected(credential_error(std::move(error), deadline));
  return {};
}

SecretServiceBackend& secret_service_backend() {
  static SecretServiceBackend backend;
  return backend;
}

}  // namespace kestrune::config
