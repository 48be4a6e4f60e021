// tessela-secret-store: one operation on the desktop's secret store, for the program beside it.
//
// The store's client side (QtKeychain, and through it libsecret with GIO, or KWallet's D-Bus interface) is needed
// for a moment at login and when the saved login changes. Run here, in a process that ends with the operation, it
// never stays resident in the program that sits in the tray all day.
//
// The request comes on standard input, so that neither the key nor a secret shows in the process list:
//     <operation: read | write | remove> LF <key> LF <secret, write only: every byte up to the end>
// The answer goes to standard output:
//     <ok | notfound | unavailable> LF <read and ok: the secret; unavailable: the store's reason; else nothing>
// The exit status is 0 when an answer was written, 1 when it could not be, 2 for a request this program does not
// understand. The program beside this one waits a minute for an answer (a store may be asking the user to unlock
// it), then stops this process: it keeps no clock of its own.

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <cstdio>
#include <memory>

namespace {

struct Request
{
    QByteArray operation;
    QString key;
    QString secret;
};

bool parse(const QByteArray& input, Request& request)
{
    const qsizetype first = input.indexOf('\n');
    if (first < 0)
        return false;
    const qsizetype second = input.indexOf('\n', first + 1);
    request.operation = input.left(first);
    request.key = QString::fromUtf8(input.mid(first + 1, (second < 0 ? input.size() : second) - first - 1));
    request.secret = second < 0 ? QString() : QString::fromUtf8(input.mid(second + 1));
    return !request.key.isEmpty();
}

std::unique_ptr<QKeychain::Job> jobFor(const Request& request, const QString& service)
{
    std::unique_ptr<QKeychain::Job> job;
    if (request.operation == "read") {
        job = std::make_unique<QKeychain::ReadPasswordJob>(service);
    } else if (request.operation == "write") {
        auto write = std::make_unique<QKeychain::WritePasswordJob>(service);
        write->setTextData(request.secret);
        job = std::move(write);
    } else if (request.operation == "remove") {
        job = std::make_unique<QKeychain::DeletePasswordJob>(service);
    } else {
        return nullptr;
    }
    job->setAutoDelete(false);
    // Never fall back to a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(request.key);
    return job;
}

QByteArray answerOf(const QKeychain::Job& job, const Request& request)
{
    switch (job.error()) {
    case QKeychain::NoError:
        if (request.operation == "read")
            return "ok\n" + static_cast<const QKeychain::ReadPasswordJob&>(job).textData().toUtf8();
        return "ok\n";
    case QKeychain::EntryNotFound:
        return "notfound\n";
    default:
        // The store's own text (never a secret): it tells why when the desktop has no store.
        return "unavailable\n" + job.errorString().toUtf8();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The name the program itself goes by (its executable's): a store that asks the user to let a program in, or
    // remembers that it may (KWallet), knows it by that name.
    QCoreApplication::setApplicationName(QStringLiteral("tessela"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: %s <service name>, with the request on standard input\n", argv[0]);
        return 2;
    }

    QFile in;
    Request request;
    if (!in.open(stdin, QIODevice::ReadOnly) || !parse(in.readAll(), request)) {
        std::fputs("a request is: read|write|remove LF key [LF secret]\n", stderr);
        return 2;
    }
    const auto job = jobFor(request, arguments.at(1));
    if (!job) {
        std::fprintf(stderr, "unknown operation \"%s\"\n", request.operation.constData());
        return 2;
    }

    QByteArray answer;
    QObject::connect(job.get(), &QKeychain::Job::finished, &app, [&answer, &job, &request] {
        answer = answerOf(*job, request);
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, job.get(), [&job] { job->start(); });
    QCoreApplication::exec();

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(answer) != answer.size() || !out.flush())
        return 1;
    return 0;
}
