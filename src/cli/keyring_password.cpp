#include "cli/keyring_password.h"

#include <libsecret/secret.h>

#include <chrono>

namespace vistrel::cli {

namespace {

// QtKeychain's schema; the name is not matched, as QtKeychain does not.
const SecretSchema* Qt_Keychain_Schema() {
    static const SecretSchema schema = {"org.qt.keychain",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// One lookup of the given type: true when it was answered (found or not).
bool Look_Up(const std::string& service, const std::string& key, const char* type,
             const Keyring_Deadline& deadline, gchar*& secret, std::string& error) {
    GError* failure = nullptr;
    secret =
        secret_password_lookup_sync(Qt_Keychain_Schema(), deadline.Cancellable(), &failure, "user",
                                    key.c_str(), "server", service.c_str(), "type", type, nullptr);
    if (failure == nullptr) return true;
    if (g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        error = "no answer in " + std::to_string(deadline.Limit_Ms() / 1000) + " s";
    } else {
        error = failure->message ? failure->message : "unknown error";
    }
    g_error_free(failure);
    if (secret) secret_password_free(secret);
    secret = nullptr;
    return false;
}

}  // namespace

Keyring_Deadline::Keyring_Deadline(int limit_ms)
    : limit_ms_(limit_ms), cancellable_(g_cancellable_new()) {
    watch_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!over_.wait_for(lock, std::chrono::milliseconds(limit_ms_), [this] { return done_; }))
            g_cancellable_cancel(cancellable_);
    });
}

Keyring_Deadline::~Keyring_Deadline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    over_.notify_one();
    watch_.join();
    g_object_unref(cancellable_);
}

Keyring_Answer Keyring_Password(const std::string& service, const std::string& key,
                                const Keyring_Deadline& deadline, std::string& password,
                                std::string& error) {
    gchar* secret = nullptr;
    if (!Look_Up(service, key, "plaintext", deadline, secret, error))
        return Keyring_Answer::Unavailable;
    if (secret) {
        password = secret;
        secret_password_free(secret);
        return Keyring_Answer::Found;
    }
    if (!Look_Up(service, key, "base64", deadline, secret, error))
        return Keyring_Answer::Unavailable;
    if (secret == nullptr) return Keyring_Answer::Not_Found;
    gsize n = 0;
    guchar* bytes = g_base64_decode(secret, &n);
    secret_password_free(secret);
    password.assign(reinterpret_cast<const char*>(bytes), n);
    g_free(bytes);
    return Keyring_Answer::Found;
}

}  // namespace vistrel::cli
