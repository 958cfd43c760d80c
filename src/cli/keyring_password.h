// The passwords the window keeps for its DVR list, read from the desktop's
// Secret Service through libsecret (the command-line client has no Qt).
//
// The window stores each password through QtKeychain under the service
// "Vistrel Client Software" and the key "<user id>@<address>:<port>/<display
// name>" of its list entry. QtKeychain's libsecret backend files it with the
// schema "org.qt.keychain" and the attributes "user" (the key), "server" (the
// service) and "type": "plaintext" for a text password, stored as it is, or
// "base64" for binary data, stored base64-encoded. A read looks for the
// plain text first, then for base64, as QtKeychain does.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel::cli {

constexpr const char* kKeyringService = "Vistrel Client Software";

// The window's key of a DVR list entry.
std::string Keyring_Key(const std::string& user_id, const std::string& address, uint32_t port,
                        const std::string& name);

enum class Keyring_Answer { Found, Not_Found, Unavailable };

// Looks `key` up under `service`. Found: `password` holds it. Unavailable:
// the Secret Service could not be asked (no session bus, no service, a
// locked keyring); `error` says why.
Keyring_Answer Keyring_Password(const std::string& service, const std::string& key,
                                std::string& password, std::string& error);

}  // namespace vistrel::cli
