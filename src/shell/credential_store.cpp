#include "shell/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace vistrel {

namespace {

// A keyring that asks the user to unlock it may take a while to answer; one
// that never answers is given up on after this long.
constexpr int kJobTimeoutMs = 60000;

// Runs a QtKeychain job to its end. The jobs are asynchronous; the list needs
// the answer before it goes on, so it waits in a local event loop.
// Returns false when the job did not finish in time.
bool Run_Job(QKeychain::Job& job) {
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    timeout.start(kJobTimeoutMs);
    // Some failures (no Secret Service at all) finish inside start().
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done;
}

}  // namespace

std::string Credential_Key(const DVR_Entry& entry) {
    return entry.user_id + "@" + entry.address + ":" + std::to_string(entry.port) + "/" +
           entry.name;
}

Keychain_Credential_Store::Keychain_Credential_Store(std::string service)
    : service_(std::move(service)) {}

void Keychain_Credential_Store::Fall_Back(const std::string& why) {
    session_only_ = true;
    failure_ = why;
}

std::string Keychain_Credential_Store::Read_Password(const std::string& key) {
    if (session_only_) {
        auto it = session_.find(key);
        return it == session_.end() ? std::string() : it->second;
    }
    QKeychain::ReadPasswordJob job(QString::fromStdString(service_));
    job.setKey(QString::fromStdString(key));
    if (!Run_Job(job)) {
        Fall_Back("the Secret Service did not answer");
        return {};
    }
    if (job.error() == QKeychain::NoError) return job.textData().toStdString();
    if (job.error() != QKeychain::EntryNotFound) Fall_Back(job.errorString().toStdString());
    return {};
}

void Keychain_Credential_Store::Write_Password(const std::string& key,
                                               const std::string& password) {
    if (!session_only_) {
        QKeychain::WritePasswordJob job(QString::fromStdString(service_));
        job.setKey(QString::fromStdString(key));
        job.setTextData(QString::fromStdString(password));
        if (!Run_Job(job)) {
            Fall_Back("the Secret Service did not answer");
        } else if (job.error() != QKeychain::NoError) {
            Fall_Back(job.errorString().toStdString());
        }
    }
    // Kept for the run as well, so that a store lost later in the run still
    // has what was written before.
    session_[key] = password;
}

void Keychain_Credential_Store::Remove_Password(const std::string& key) {
    session_.erase(key);
    if (session_only_) return;
    QKeychain::DeletePasswordJob job(QString::fromStdString(service_));
    job.setKey(QString::fromStdString(key));
    if (!Run_Job(job)) Fall_Back("the Secret Service did not answer");
    // A key that was never stored is not an error worth giving up the store for.
}

std::string Session_Credential_Store::Read_Password(const std::string& key) {
    auto it = passwords.find(key);
    return it == passwords.end() ? std::string() : it->second;
}

}  // namespace vistrel
