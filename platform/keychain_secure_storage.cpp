/*
 * Reads, writes and deletes strings in the system keychain, running one QtKeychain job for each
 * call. An operation builds its job with makeJob, suspends in runJob until the job reports that it
 * finished, and only then looks at the job's error and text. A missing entry is an ordinary answer
 * for read and a success for remove; other errors are thrown as the exception toError builds.
 * Calls share nothing but the options given at construction.
 */
#include "platform/keychain_secure_storage.h"

#include "platform/completer.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace corvane::platform {

namespace {

// Jobs are deleted later: the coroutine resumes from the job's own finished() signal.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename Job>
using JobPtr = std::unique_ptr<Job, LaterDeleter>;

template <typename Job>
JobPtr<Job> makeJob(const KeychainOptions& options, const QString& key) {
    JobPtr<Job> job(new Job(options.service));
    // QtKeychain jobs delete themselves after finishing by default. JobPtr owns this one, and its
    // error and text are still read after that.
    job->setAutoDelete(false);
    job->setInsecureFallback(options.allowInsecureFallback);
    job->setKey(key);
    return job;
}

// Starts the job and resumes once it finished. Connected before start() so that a job that
// reports at once is not missed.
QCoro::Task<void> runJob(QKeychain::Job* job) {
    AsyncEvent finished;
    QObject::connect(job, &QKeychain::Job::finished, job, [finished]() mutable { finished.complete(); });
    job->start();
    // The caller's coroutine frame owns the job and keeps it alive through this wait.
    co_await finished.wait();
}

// For failed jobs only: NoError would also come out as Kind::Failed. The message names the key but
// not the value.
SecureStorageError toError(const QKeychain::Job& job, const QString& operation) {
    using Kind = SecureStorageError::Kind;
    Kind kind = Kind::Failed;
    switch (job.error()) {
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            kind = Kind::Unavailable;
            break;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            kind = Kind::AccessDenied;
            break;
        default:
            break;
    }
    return SecureStorageError(kind, QStringLiteral("Secure storage %1 failed for %2: %3 (%4)")
                                        .arg(operation, job.key(), job.errorString())
                                        .arg(static_cast<int>(job.error())));
}

}  // namespace

KeychainSecureStorage::KeychainSecureStorage(KeychainOptions options) : m_options(std::move(options)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_options, key);
    co_await runJob(job.get());
    // Tested before the general check, which would otherwise throw for a key that was never
    // stored.
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) throw toError(*job, QStringLiteral("read"));
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(m_options, key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError) throw toError(*job, QStringLiteral("write"));
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_options, key);
    co_await runJob(job.get());
    // Deleting what is not there is a success.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw toError(*job, QStringLiteral("delete"));
    }
}

}  // namespace corvane::platform
