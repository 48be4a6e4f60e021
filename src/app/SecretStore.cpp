#include "app/SecretStore.h"

#include "foundation/CommonFuncCls.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace KestrelApp::SecretStore {

namespace {

// Long enough for a user to answer the store's own unlock prompt; a store that never answers must not freeze
// the window for good.
constexpr int kAnswerTimeoutMs = 60000;

// Runs the job to its end. False when it gave no answer in time; the job then deletes itself once it ends.
bool runToEnd(QKeychain::Job* job)
{
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec();
    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
    }
    return finished;
}

Status statusOf(const QKeychain::Job& job, const char* operation)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return Status::Ok;
    case QKeychain::EntryNotFound:
        return Status::NotFound;
    default:
        // The store's own text says why (never a secret); it helps when the desktop has no store.
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("SecretStore::") + QLatin1String(operation),
                                  job.errorString(), false);
        return Status::Unavailable;
    }
}

template <typename Job> Job* newJob(const QString& key)
{
    auto* job = new Job(ServiceName);
    job->setAutoDelete(false);
    // Never fall back to a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

template <typename Job, typename Prepare, typename Finish>
Status run(const QString& key, const char* operation, Prepare prepare, Finish finish)
{
    auto* job = newJob<Job>(key);
    prepare(*job);
    if (!runToEnd(job)) {
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("SecretStore::") + QLatin1String(operation),
                                  QStringLiteral("no answer from the secret store"), false);
        return Status::Unavailable;
    }
    const Status status = statusOf(*job, operation);
    finish(*job, status);
    delete job;
    return status;
}

} // namespace

Status Read(const QString& key, QString& secret)
{
    return run<QKeychain::ReadPasswordJob>(
        key, "Read", [](QKeychain::ReadPasswordJob&) {},
        [&secret](QKeychain::ReadPasswordJob& job, Status status) {
            if (status == Status::Ok)
                secret = job.textData();
        });
}

Status Write(const QString& key, const QString& secret)
{
    return run<QKeychain::WritePasswordJob>(
        key, "Write", [&secret](QKeychain::WritePasswordJob& job) { job.setTextData(secret); },
        [](QKeychain::WritePasswordJob&, Status) {});
}

Status Remove(const QString& key)
{
    const Status status = run<QKeychain::DeletePasswordJob>(
        key, "Remove", [](QKeychain::DeletePasswordJob&) {}, [](QKeychain::DeletePasswordJob&, Status) {});
    return status == Status::NotFound ? Status::Ok : status;
}

QString PasswordKey(const QString& telNo)
{
    return telNo;
}

QString MsgPasswordKey(const QString& telNo)
{
    return telNo + QStringLiteral(" Msg PWD");
}

} // namespace KestrelApp::SecretStore
