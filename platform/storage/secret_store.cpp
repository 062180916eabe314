/*
 * Keeps named secrets in the desktop's secret service, with a file per name as the fallback. Each
 * call checks the name first, then tries the service if it is in use, and turns to the file when
 * the service gave no result. Clear goes to the file in either case. The switch g_use_service is
 * the state shared by the calls; it is atomic, so it can be flipped from another thread.
 */
#include "platform/storage/secret_store.h"

#include <libsecret/secret.h>

#include <atomic>
#include <cctype>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/storage/data_files.h"

namespace pf {
namespace {

std::atomic<bool> g_use_service{true};

const SecretSchema* Schema() {
  static const SecretSchema schema = {"game.pellmora.Secret",
                                      SECRET_SCHEMA_NONE,
                                      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// The name becomes part of a file path, so dots and slashes are refused; 64 characters still pass,
// 65 do not. The cast matters because isalnum is undefined for negative char values.
bool IsValidSecretName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

std::string FileName(const std::string& name) { return "secrets/" + name; }

// Takes ownership of the error and frees it, so callers must not touch it afterwards.
void LogServiceError(const char* what, GError* error) {
  Log::Warning(std::string("the secret service could not ") + what + ": " + (error && error->message ? error->message : "?"));
  if (error) g_error_free(error);
}

}  // namespace

bool SecretStore::SecretServiceInUse() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return g_use_service.load() && bus && *bus;
}

void SecretStore::UseSecretService(bool use) { g_use_service = use; }

std::optional<std::string> SecretStore::Lookup(const std::string& name) {
  if (!IsValidSecretName(name)) return std::nullopt;
  if (SecretServiceInUse()) {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
    // Both an error and a plain "not found" go on to the file, which may hold a secret stored
    // while the service was out of reach.
    if (error) {
      LogServiceError("read a secret", error);
    } else if (value) {
      // Copied first, because the service's buffer must be released with secret_password_free.
      std::string out(value);
      secret_password_free(value);
      return out;
    }
  }
  return DataFiles().Read(FileName(name));
}

bool SecretStore::Store(const std::string& name, const std::string& secret) {
  if (!IsValidSecretName(name)) {
    Log::Error("a secret needs a name of letters, digits, \"_\" or \"-\"");
    return false;
  }
  if (SecretServiceInUse()) {
    GError* error = nullptr;
    const std::string label = "Pellmora " + name;
    if (secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                                   "name", name.c_str(), nullptr)) {
      // Drops a file copy from an earlier fallback; otherwise an outdated secret would stay on
      // disk and could be found once the service is away.
      DataFiles().Delete(FileName(name));
      return true;
    }
    LogServiceError("store a secret", error);
  }
  // Owner-only, written whole so a crash leaves the old or the new one.
  if (DataFiles().Write(FileName(name), secret, 0600)) return true;
  Log::Error("the secret " + name + " could not be stored");
  return false;
}

void SecretStore::Clear(const std::string& name) {
  if (!IsValidSecretName(name)) return;
  if (SecretServiceInUse()) {
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
    if (error) LogServiceError("forget a secret", error);
  }
  DataFiles().Delete(FileName(name));
}

}  // namespace pf
