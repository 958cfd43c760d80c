// Passwords of the DVR list, kept in the desktop's Secret Service (GNOME
// Keyring, KWallet, KeePassXC) through QtKeychain, never in "Dvr.ini".
//
// Each password is stored under the service "Vistrel Client Software" with the
// key "<user id>@<address>:<port>/<display name>", the entry's identity in the
// list; two entries that agree in all four share one password.
//
// When no Secret Service answers, the store keeps the passwords in memory for
// this run only; `Session_Only()` then turns true and stays so.
#pragma once

#include <map>
#include <string>

#include "shell/dvr_list_file.h"

namespace vistrel {

class Credential_Store {
public:
    virtual ~Credential_Store() = default;
    // Empty when the store has no password under `key`.
    virtual std::string Read_Password(const std::string& key) = 0;
    virtual void Write_Password(const std::string& key, const std::string& password) = 0;
    virtual void Remove_Password(const std::string& key) = 0;
    // True once the passwords are kept for this run only.
    virtual bool Session_Only() const = 0;
};

std::string Credential_Key(const DVR_Entry& entry);

// The Secret Service through QtKeychain, falling back to memory for the run.
class Keychain_Credential_Store final : public Credential_Store {
public:
    explicit Keychain_Credential_Store(std::string service = "Vistrel Client Software");

    std::string Read_Password(const std::string& key) override;
    void Write_Password(const std::string& key, const std::string& password) override;
    void Remove_Password(const std::string& key) override;
    bool Session_Only() const override { return session_only_; }
    // Why the Secret Service could not be used (empty while it can).
    const std::string& Failure() const { return failure_; }

private:
    void Fall_Back(const std::string& why);

    std::string service_;
    bool session_only_ = false;
    std::string failure_;
    std::map<std::string, std::string> session_;
};

// Keeps passwords in memory only; for tests and for a run without a keyring.
class Session_Credential_Store final : public Credential_Store {
public:
    std::string Read_Password(const std::string& key) override;
    void Write_Password(const std::string& key, const std::string& password) override {
        passwords[key] = password;
    }
    void Remove_Password(const std::string& key) override { passwords.erase(key); }
    bool Session_Only() const override { return true; }

    std::map<std::string, std::string> passwords;
};

}  // namespace vistrel
