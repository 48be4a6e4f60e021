/*
 * Cuts a fuzz process off from the user's own folders, message boxes and Qt log. The setup is a
 * function-local static made by the first scratchDir() call, and writeInput() goes through it, so
 * either may come first. bytes() and check() work without it. A failed setup, a failed write and a
 * broken property each print a line to stderr and abort.
 */
#include "FuzzSupport.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace TesselaFuzz {

namespace {

class SilentMessageBox final : public KestrelApp::Platform::MessageBox
{
public:
    KestrelApp::Platform::MsgResult show(const KestrelApp::Platform::MsgRequest& request) override
    {
        // With no default set, the first button offered is the answer, so the caller goes on
        // without a user.
        return request.defaultButton == KestrelApp::Platform::MsgResult::None
                   ? KestrelApp::Platform::firstButton(request.buttons)
                   : request.defaultButton;
    }
};

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Scratch
{
    QTemporaryDir dir;
    SilentMessageBox box;

    Scratch()
    {
        if (!dir.isValid()) {
            std::fprintf(stderr, "fuzz: no temporary folder: %s\n", qPrintable(dir.errorString()));
            std::abort();
        }
        const QString root = dir.path();
        const auto place = [&root](const char* variable, const char* sub) {
            const QString path = root + QLatin1Char('/') + QLatin1String(sub);
            QDir().mkpath(path);
            // Owner-only access, which the XDG rules demand of the runtime folder.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(variable, QFile::encodeName(path));
        };
        place("HOME", "home");
        place("XDG_CONFIG_HOME", "home/.config");
        place("XDG_DATA_HOME", "home/.local/share");
        place("XDG_STATE_HOME", "home/.local/state");
        place("XDG_CACHE_HOME", "home/.cache");
        place("XDG_RUNTIME_DIR", "runtime");
        place("TESSELA_PROGRAM_DIR", "program");
        KestrelApp::Platform::MessageBox::install(&box);
        qInstallMessageHandler(dropMessage);
    }
};

} // namespace

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

const QString& scratchDir()
{
    // Removed again at a normal exit; abort() runs no destructors, so the folder then stays.
    static Scratch scratch;
    static const QString path = scratch.dir.path();
    return path;
}

QString writeInput(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    // Truncating matters because names are reused: 10 bytes written after 100 leave a 10-byte
    // file. A short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

void check(bool holds, const char* what)
{
    if (!holds) {
        // Written with fprintf, as Qt's own messages are dropped after the setup.
        std::fprintf(stderr, "fuzz: property broken: %s\n", what);
        std::abort();
    }
}

} // namespace TesselaFuzz
