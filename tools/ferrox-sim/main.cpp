// ferrox: a stand-in for the companion fax adapter, for tests and the demo. See README.md.
#include "Adapter.h"
#include "ControlSocket.h"
#include "FaxImage.h"
#include "Version.h"

#include "foundation/RegCls.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

using KestrelApp::Platform::RegistryKey;
using KestrelApp::Platform::RegistryRoot;
using KestrelApp::Platform::RegStatus;

void usage()
{
    std::fprintf(stderr, "usage: ferrox [/r] [--pstn NUMBER] [--start-status 0|1|none] [--control PATH]\n"
                         "       ferrox [--control PATH] --ctl COMMAND [ARGUMENT...]\n"
                         "       ferrox --install-driver uninstall|voice-modem|modem\n"
                         "       ferrox --write-fax FILE [PAGES]\n"
                         "       ferrox --version\n");
}

// The running adapter and --ctl both start from this path, so they meet without --control.
QString defaultControlPath()
{
    return KestrelApp::Platform::joinPath(KestrelApp::Platform::runtimeDir(), QStringLiteral("ferrox-sim.ctl"));
}

// What the modem driver's installer leaves in the machine-wide store.
int installDriver(const QString& kind)
{
    // Each kind stands for one key. An unknown kind returns 2, like other wrong usage, and a
    // failed write returns 1.
    const QString base = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\");
    QString path;
    if (kind == QLatin1String("uninstall"))
        path = base + QStringLiteral("Uninstall\\USB7554");
    else if (kind == QLatin1String("voice-modem"))
        path = base + QStringLiteral("Unimodem\\DeviceSpecific\\SmartUSB56 Voice Modem::Smart Link::Smart Link");
    else if (kind == QLatin1String("modem"))
        path = base + QStringLiteral("Unimodem\\DeviceSpecific\\SmartUSB56 Modem::Smart Link::Smart Link");
    else
        return 2;
    RegistryKey key(RegistryRoot::LocalMachine, path);
    bool ok = key.create() == RegStatus::Ok;
    // Only the uninstall entry gets a value; for the two modem kinds the key itself is all that is
    // created.
    if (ok && kind == QLatin1String("uninstall"))
        ok = key.writeString(QLatin1String(KestrelApp::RegValue::DisplayName),
                             QStringLiteral("SmartUSB56 Modem Driver")) == RegStatus::Ok;
    if (!ok) {
        std::fprintf(stderr, "ferrox: %s\n", qPrintable(key.errorText()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before arguments() is called and before the adapter's timer and sockets can use
    // the event loop.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    FerroxSim::AdapterOptions options;
    options.arguments = args;
    options.controlPath = defaultControlPath();
    // Arguments are taken from left to right, and an action such as --ctl or --write-fax ends the
    // program as soon as it is reached. Options meant for it must come first: "--control PATH
    // --ctl ping" asks at PATH, while in "--ctl ping --control PATH" the last two words are part
    // of the command.
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // An option that lacks its value matches no branch below and ends in the usage text.
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--version")) {
            std::printf("%s\n", FerroxSim::kVersionMarker);
            return 0;
        }
        if (arg == QLatin1String("--install-driver") && hasValue)
            return installDriver(args[i + 1]);
        if (arg == QLatin1String("--write-fax") && hasValue) {
            // A page count that is no number becomes 0, which writeFaxImage refuses.
            const int pages = i + 2 < args.size() ? args[i + 2].toInt() : 1;
            QString error;
            if (!FerroxSim::writeFaxImage(args[i + 1], pages, error)) {
                std::fprintf(stderr, "ferrox: %s\n", qPrintable(error));
                return 1;
            }
            return 0;
        }
        if (arg == QLatin1String("--ctl") && hasValue) {
            QByteArray answer;
            // The remaining arguments are joined with spaces and the adapter splits them again, so
            // a quoted argument with a space in it arrives as two words.
            if (!FerroxSim::sendControlCommand(options.controlPath, args.mid(i + 1).join(QLatin1Char(' ')).toUtf8(),
                                               answer)) {
                std::fprintf(stderr, "ferrox: no adapter answers on %s\n", qPrintable(options.controlPath));
                return 1;
            }
            std::printf("%s\n", answer.constData());
            // The exit code follows the answer, so a script can test a command without reading its
            // text.
            return answer.startsWith("ok") ? 0 : 1;
        }
        if (arg == QLatin1String("/r") || arg == QLatin1String("/R")) {
            // Started by the client: nothing differs in the stand-in.
        } else if (arg == QLatin1String("--pstn") && hasValue) {
            // The increment steps over the value, so the loop does not take it for an option.
            options.pstnNo = args[++i];
        } else if (arg == QLatin1String("--start-status") && hasValue) {
            // "none" becomes -1, which makes the adapter send no state after its start message.
            // Values other than none, 0 and 1 are refused.
            const QString value = args[++i];
            if (value == QLatin1String("none"))
                options.startStatus = -1;
            else if (value == QLatin1String("0") || value == QLatin1String("1"))
                options.startStatus = value.toInt();
            else {
                usage();
                return 2;
            }
        } else if (arg == QLatin1String("--control") && hasValue) {
            options.controlPath = args[++i];
        } else {
            usage();
            return 2;
        }
    }

    FerroxSim::Adapter adapter(options);
    QString error;
    // Messages and control commands are handled only once exec() runs below, so start can finish
    // its setup undisturbed.
    if (!adapter.start(error)) {
        std::fprintf(stderr, "ferrox: %s\n", qPrintable(error));
        return 1;
    }
    // Returns when the adapter calls exit: on the client's exit message, on the "exit" command, or
    // when its message file is gone.
    return QCoreApplication::exec();
}
