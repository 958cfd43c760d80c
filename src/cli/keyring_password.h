// The passwords the window keeps for its DVR list, read from the desktop's
// Secret Service through libsecret (the command-line client has no Qt).
//
// The window stores each password through QtKeychain under the service
// "Vistrel Client Software" and the key of its list entry (Credential_Key in
// core/dvr_list_file.h: "<user id>@<address>:<port>/<display name>"). QtKeychain's libsecret
// backend files it with the schema "org.qt.keychain" and the attributes "user" (the key), "server"
// (the service) and "type": "plaintext" for a text password, stored as it is, or "base64" for
// binary data, stored base64-encoded. A read looks for the plain text first, then for base64, as
// QtKeychain does.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct _GCancellable;

namespace vistrel::cli {

constexpr const char* kKeyringService = "Vistrel Client Software";

enum class Keyring_Answer { Found, Not_Found, Unavailable };

// A time limit on the lookups made while it lives: a keyring may put up an
// unlock prompt nobody answers, and a script must not wait for it forever.
// Once `limit_ms` has passed, the lookup under way and every later one give
// up as Unavailable.
class Keyring_Deadline {
public:
    explicit Keyring_Deadline(int limit_ms);
    ~Keyring_Deadline();
    Keyring_Deadline(const Keyring_Deadline&) = delete;
    Keyring_Deadline& operator=(const Keyring_Deadline&) = delete;

    _GCancellable* Cancellable() const { return cancellable_; }
    int Limit_Ms() const { return limit_ms_; }

private:
    int limit_ms_;
    _GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable over_;
    bool done_ = false;
    std::thread watch_;
};

// Looks `key` up under `service`. Found: `password` holds it. Unavailable:
// the Secret Service could not be asked (no session bus, no service, a
// keyring that stays locked, no answer in time); `error` says why.
Keyring_Answer Keyring_Password(const std::string& service, const std::string& key,
                                const Keyring_Deadline& deadline, std::string& password,
                                std::string& error);

}  // namespace vistrel::cli
