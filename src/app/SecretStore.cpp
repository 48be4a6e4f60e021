/*
 * Reaches the desktop's secret store through a helper process. Read(), Write() and Remove() all go
 * through run(), which starts the helper, writes the request to its standard input, waits in a
 * nested event loop and turns the reply into a Status. Window events go on during that wait, so a
 * caller can be entered again before its call returns.
 */
#include "app/SecretStore.h"

#include "foundation/CommonFuncCls.h"
#include "platform/ProgramModule.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace KestrelApp::SecretStore {

namespace {

// Long enough for a user to answer the store's own unlock prompt; a store that never answers must not freeze
// the window for good.
constexpr int kAnswerTimeoutMs = 60000;

void logFailure(const char* operation, const QString& reason)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("SecretStore::") + QLatin1String(operation), reason, false);
}

// The store's client is the program beside this library (tessela-secret-store), one process per operation: see
// there why. The request goes on its standard input, never on its command line.
Status run(const char* operation, const QString& key, const QString& secret, QString* answer)
{
    QProcess helper;
    helper.setProgram(Platform::ProgramModule::folder() + QStringLiteral("/tessela-secret-store"));
    helper.setArguments({ServiceName});
    helper.setProcessChannelMode(QProcess::SeparateChannels);

    QEventLoop loop;
    bool ended = false;
    QObject::connect(&helper, &QProcess::finished, &loop, [&ended, &loop] {
        ended = true;
        loop.quit();
    });
    // The loop is the timer's context, so a timeout still pending when run() returns is dropped
    // with it.
    QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
    helper.start();
    if (helper.waitForStarted()) {
        // Operation and key each end with a newline, so a key must contain none; the secret comes
        // last and ends where the channel closes.
        helper.write(QByteArray(operation) + '\n' + key.toUtf8() + '\n' + secret.toUtf8());
        helper.closeWriteChannel();
        loop.exec();
    }

    // Tested before the timeout, because ended is false here too.
    if (helper.error() == QProcess::FailedToStart) {
        logFailure(operation, helper.program() + QStringLiteral(": ") + helper.errorString());
        return Status::Unavailable;
    }
    if (!ended) {
        helper.kill();
        helper.waitForFinished(1000);
        logFailure(operation, QStringLiteral("no answer from the secret store"));
        return Status::Unavailable;
    }
    const QByteArray output = helper.readAllStandardOutput();
    // The reply "ok", a newline and "abc" gives end 2, status "ok" and text "abc". Without a
    // newline end is -1 and the reply is refused below.
    const qsizetype end = output.indexOf('\n');
    const QByteArray status = output.left(end);
    const QString text = end < 0 ? QString() : QString::fromUtf8(output.mid(end + 1));
    if (helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0 && end >= 0) {
        if (status == "ok") {
            if (answer)
                *answer = text;
            return Status::Ok;
        }
        if (status == "notfound")
            return Status::NotFound;
        if (status == "unavailable") {
            logFailure(operation, text);
            return Status::Unavailable;
        }
    }
    // Reached by a crash, shown as exit -1, by a non-zero exit code or by an unknown status. Only
    // standard error is logged, since the output may hold a secret.
    logFailure(operation, QStringLiteral("the secret store's client ended without an answer (exit %1): %2")
                              .arg(helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1)
                              .arg(QString::fromLocal8Bit(helper.readAllStandardError()).trimmed()));
    return Status::Unavailable;
}

} // namespace

Status Read(const QString& key, QString& secret)
{
    return run("read", key, QString(), &secret);
}

Status Write(const QString& key, const QString& secret)
{
    return run("write", key, secret, nullptr);
}

// A missing entry counts as success, so removing twice gives Ok both times.
Status Remove(const QString& key)
{
    const Status status = run("remove", key, QString(), nullptr);
    return status == Status::NotFound ? Status::Ok : status;
}

QString PasswordKey(const QString& telNo)
{
    return telNo;
}

// The suffix keeps this entry apart from the login password stored under the bare number.
QString MsgPasswordKey(const QString& telNo)
{
    return telNo + QStringLiteral(" Msg PWD");
}

} // namespace KestrelApp::SecretStore
