#include "shell/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QObject>
#include <QTimer>

namespace vistrel {

// One keychain job under way: what to do with its answer, and whether it was
// already given up on (its late answer is then ignored).
struct Keychain_Credential_Store::Job_Watch {
    QKeychain::Job* job = nullptr;
    Read_Done done;  // reads only
    std::string key;
    bool over = false;
};

Keychain_Credential_Store::Keychain_Credential_Store(std::string service, int job_timeout_ms)
    : service_(std::move(service)),
      job_timeout_ms_(job_timeout_ms),
      context_(std::make_unique<QObject>()) {}

// The jobs still running finish on their own and delete themselves; the
// context going first means none of them calls back into this store.
Keychain_Credential_Store::~Keychain_Credential_Store() = default;

std::string Keychain_Credential_Store::Session_Only_Notice() const {
    switch (why_) {
        case Why::No_Service:
            return "No Secret Service is available: passwords are kept for this run only and "
                   "are not saved.";
        case Why::Refused:
            return "The keyring was not unlocked (the prompt was cancelled): passwords are kept "
                   "for this run only and are not saved.";
        case Why::No_Answer:
            return "The keyring did not answer in time: passwords are kept for this run only and "
                   "are not saved.";
        default:
            return "The Secret Service could not be used (" + failure_ +
                   "): passwords are kept for this run only and are not saved.";
    }
}

void Keychain_Credential_Store::Fall_Back(Why why, const std::string& detail) {
    if (session_only_) return;
    session_only_ = true;
    why_ = why;
    failure_ = detail;
    if (on_session_only) on_session_only();
}

void Keychain_Credential_Store::Start(std::shared_ptr<Job_Watch> watch) {
    ++pending_;
    QKeychain::Job* job = watch->job;
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, context_.get(), [this, watch] {
        if (watch->over) return;
        watch->over = true;
        --pending_;
        const QKeychain::Error error = watch->job->error();
        std::string password;
        if (error == QKeychain::NoError) {
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(watch->job))
                password = read->textData().toStdString();
        } else if (error == QKeychain::NoBackendAvailable) {
            Fall_Back(Why::No_Service, watch->job->errorString().toStdString());
        } else if (error == QKeychain::AccessDeniedByUser || error == QKeychain::AccessDenied) {
            Fall_Back(Why::Refused, watch->job->errorString().toStdString());
        } else if (error != QKeychain::EntryNotFound) {
            // A removal of a key never stored is no reason to give up the store.
            if (qobject_cast<QKeychain::DeletePasswordJob*>(watch->job) == nullptr)
                Fall_Back(Why::Failed, watch->job->errorString().toStdString());
        }
        if (watch->done) {
            // The run's own copy is newer than anything the keyring holds.
            auto known = session_.find(watch->key);
            if (known != session_.end()) password = known->second;
            watch->done(password);
        }
    });
    // A prompt nobody answers: the run goes on with what it has in memory.
    QTimer::singleShot(job_timeout_ms_, context_.get(), [this, watch] {
        if (watch->over) return;
        watch->over = true;
        --pending_;
        Fall_Back(Why::No_Answer, "the Secret Service did not answer");
        if (watch->done) {
            auto known = session_.find(watch->key);
            watch->done(known == session_.end() ? std::string() : known->second);
        }
    });
    job->start();
}

void Keychain_Credential_Store::Read_Password(const std::string& key, Read_Done done) {
    auto known = session_.find(key);
    if (session_only_ || known != session_.end()) {
        done(known == session_.end() ? std::string() : known->second);
        return;
    }
    auto watch = std::make_shared<Job_Watch>();
    auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(service_));
    job->setKey(QString::fromStdString(key));
    watch->job = job;
    watch->done = std::move(done);
    watch->key = key;
    Start(std::move(watch));
}

void Keychain_Credential_Store::Write_Password(const std::string& key,
                                               const std::string& password) {
    // Kept for the run as well, so that a store lost later in the run still
    // has what was written before.
    session_[key] = password;
    if (session_only_) return;
    auto watch = std::make_shared<Job_Watch>();
    auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service_));
    job->setKey(QString::fromStdString(key));
    job->setTextData(QString::fromStdString(password));
    watch->job = job;
    Start(std::move(watch));
}

void Keychain_Credential_Store::Remove_Password(const std::string& key) {
    session_[key] = std::string();
    if (session_only_) return;
    auto watch = std::make_shared<Job_Watch>();
    auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(service_));
    job->setKey(QString::fromStdString(key));
    watch->job = job;
    Start(std::move(watch));
}

void Session_Credential_Store::Read_Password(const std::string& key, Read_Done done) {
    auto it = passwords.find(key);
    done(it == passwords.end() ? std::string() : it->second);
}

}  // namespace vistrel
