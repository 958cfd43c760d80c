#include "cli/keyring_password.h"

#include <libsecret/secret.h>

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
bool Look_Up(const std::string& service, const std::string& key, const char* type, gchar*& secret,
             std::string& error) {
    GError* failure = nullptr;
    secret =
        secret_password_lookup_sync(Qt_Keychain_Schema(), nullptr, &failure, "user", key.c_str(),
                                    "server", service.c_str(), "type", type, nullptr);
    if (failure == nullptr) return true;
    error = failure->message ? failure->message : "unknown error";
    g_error_free(failure);
    if (secret) secret_password_free(secret);
    secret = nullptr;
    return false;
}

}  // namespace

std::string Keyring_Key(const std::string& user_id, const std::string& address, uint32_t port,
                        const std::string& name) {
    return user_id + "@" + address + ":" + std::to_string(port) + "/" + name;
}

Keyring_Answer Keyring_Password(const std::string& service, const std::string& key,
                                std::string& password, std::string& error) {
    gchar* secret = nullptr;
    if (!Look_Up(service, key, "plaintext", secret, error)) return Keyring_Answer::Unavailable;
    if (secret) {
        password = secret;
        secret_password_free(secret);
        return Keyring_Answer::Found;
    }
    if (!Look_Up(service, key, "base64", secret, error)) return Keyring_Answer::Unavailable;
    if (secret == nullptr) return Keyring_Answer::Not_Found;
    gsize n = 0;
    guchar* bytes = g_base64_decode(secret, &n);
    secret_password_free(secret);
    password.assign(reinterpret_cast<const char*>(bytes), n);
    g_free(bytes);
    return Keyring_Answer::Found;
}

}  // namespace vistrel::cli
