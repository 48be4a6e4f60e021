// A child for the killed-write tests: writes one file with one of the program's writers, alternating between two
// whole contents for ever, until the test kills it. It prints "ready" once it is loaded and waits for a line on its
// input before the first write, so the test can start the next child while this one writes and its delays measure
// time spent writing only.
//
//   tessela_write_loop settings <file>                          (the XML settings writer)
//   tessela_write_loop status                                   (the status file of the program folder)
//   tessela_write_loop registry <key path>                      (a value of a key of the user's registry)
//   tessela_write_loop download <folder> <name> <id A> <id B> <tel> <login id> <session id>
//   tessela_paste_loop paste <source A> <source B> <target>     (the local paste; the one writer with windows
//                                                                around it, so a program of its own)
//
// The contents of each writer are those of Contents.h, which the test checks against.

#include "support/write_loop/Contents.h"

#include "foundation/XmlCls.h"
#include "foundation/XmlStatusCls.h"
#include "platform/Registry.h"
#include "service/httpCovCls.h"
#ifdef TESSELA_WRITE_LOOP_PASTE
#include "local_folders/LocalPaste.h"
#endif

#include <QCoreApplication>

#include <cstdio>
#include <functional>

using namespace KestrelApp;

namespace {

int loop(const std::function<bool(bool second)>& write)
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    for (bool second = true;; second = !second) {
        if (!write(second))
            return 2;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString writer = args.value(0);

    if (writer == QLatin1String("settings") && args.size() == 2) {
        return loop([&](bool second) {
            XmlCls xml;
            WriteLoop::fillSettings(xml, second);
            xml.SetXmlFileName(args[1]);
            return xml.Kestrel_XmlWrite();
        });
    }
    if (writer == QLatin1String("status") && args.size() == 1) {
        return loop([](bool second) {
            const WriteLoop::StatusValues v = WriteLoop::statusValues(second);
            return XmlStatusCls().Kestrel_StatusXmlWrite(v.x, v.y, v.view, v.top);
        });
    }
    if (writer == QLatin1String("registry") && args.size() == 2) {
        return loop([&](bool second) {
            Platform::RegistryKey key(Platform::RegistryRoot::CurrentUser, args[1]);
            return key.writeString(WriteLoop::RegistryValueName, WriteLoop::registryText(second)) ==
                   Platform::RegStatus::Ok;
        });
    }
    if (writer == QLatin1String("download") && args.size() == 8) {
        httpCovCls client;
        client.szTelNumber = args[5].toLatin1();
        client.szLogin_id = args[6].toLatin1();
        client.szSession_id = args[7].toLatin1();
        client.bLogin = true;
        return loop([&](bool second) {
            QString name = args[2];
            return client.GetAttachedFileHttp((second ? args[4] : args[3]).toLatin1(), "", "tif", "recv", args[1],
                                              name, true) &&
                   !name.isEmpty();
        });
    }
#ifdef TESSELA_WRITE_LOOP_PASTE
    if (writer == QLatin1String("paste") && args.size() == 4) {
        return loop([&](bool second) {
            QString error;
            return LocalPaste::CopyReplacing(second ? args[2] : args[1], args[3], error);
        });
    }
#endif
    std::fputs("usage: tessela_write_loop settings|status|registry|download|paste ...\n", stderr);
    return 1;
}
