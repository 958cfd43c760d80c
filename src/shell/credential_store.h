// Passwords of the DVR list, kept in the desktop's Secret Service (GNOME
// Keyring, KWallet, KeePassXC) through QtKeychain, never in "Dvr.ini".
//
// Each password is stored under the service "Vistrel Client Software" with the
// key "<user id>@<address>:<port>/<display name>", the entry's identity in the
// list; two entries that agree in all four share one password.
//
// The store never waits on the main thread: a keyring may put up an unlock or
// new-keyring prompt and answer minutes later, or never. Reads answer through a
// callback; writes and removals return at once. Every password is also kept
// in memory for the run, so what was written is readable at once.
//
// When no Secret Service answers, or its prompt is cancelled or times out, the
// store keeps the passwords in memory for this run only; `Session_Only()` then
// turns true and stays so, and `Session_Only_Notice()` says why.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/dvr_list_file.h"

class QObject;

namespace vistrel {

class Credential_Store {
public:
    using Read_Done = std::function<void(const std::string& password)>;

    virtual ~Credential_Store() = default;
    // Asks for the password under `key`; `done` gets it (empty when the store
    // has none), perhaps at once, perhaps from a later event loop turn.
    virtual void Read_Password(const std::string& key, Read_Done done) = 0;
    virtual void Write_Password(const std::string& key, const std::string& password) = 0;
    virtual void Remove_Password(const std::string& key) = 0;
    // True once the passwords are kept for this run only.
    virtual bool Session_Only() const = 0;
    // A line for the user saying why passwords are kept for this run only.
    virtual std::string Session_Only_Notice() const = 0;
    // Called once when the store turns session-only after it was not.
    std::function<void()> on_session_only;
};

// An entry's key is Credential_Key (core/dvr_list_file.h), which the command-line client uses too.

// The Secret Service through QtKeychain, falling back to memory for the run.
class Keychain_Credential_Store final : public Credential_Store {
public:
    explicit Keychain_Credential_Store(std::string service = "Vistrel Client Software",
                                       int job_timeout_ms = 120000);
    ~Keychain_Credential_Store() override;

    void Read_Password(const std::string& key, Read_Done done) override;
    void Write_Password(const std::string& key, const std::string& password) override;
    void Remove_Password(const std::string& key) override;
    bool Session_Only() const override { return session_only_; }
    std::string Session_Only_Notice() const override;
    // Why the Secret Service could not be used (empty while it can).
    const std::string& Failure() const { return failure_; }
    // Keychain jobs started and not yet finished or given up on.
    int Jobs_Pending() const { return pending_; }

private:
    enum class Why { None, No_Service, Refused, No_Answer, Failed };
    struct Job_Watch;
    void Fall_Back(Why why, const std::string& detail);
    void Start(std::shared_ptr<Job_Watch> watch);

    std::string service_;
    int job_timeout_ms_;
    bool session_only_ = false;
    Why why_ = Why::None;
    std::string failure_;
    int pending_ = 0;
    std::map<std::string, std::string> session_;
    // Receives the jobs' signals; going with the store, it cuts them off, while
    // the jobs themselves live on until they finish (they delete themselves).
    std::unique_ptr<QObject> context_;
};

// Keeps passwords in memory only; for tests and for a run without a keyring.
class Session_Credential_Store final : public Credential_Store {
public:
    void Read_Password(const std::string& key, Read_Done done) override;
    void Write_Password(const std::string& key, const std::string& password) override {
        passwords[key] = password;
    }
    void Remove_Password(const std::string& key) override { passwords.erase(key); }
    bool Session_Only() const override { return true; }
    std::string Session_Only_Notice() const override {
        return "Passwords are kept for this run only and are not saved.";
    }

    std::map<std::string, std::string> passwords;
};

}  // namespace vistrel
