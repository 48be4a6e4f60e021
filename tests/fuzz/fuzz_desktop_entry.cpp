// The desktop entry of the default browser: its Exec line unquoted and split, its program found, and the commands
// that open a web page and a local file, which always keep the entry's program first and pass the address whole.

#include "FuzzSupport.h"

#include "foundation/DesktopEntryExec.h"
#include "foundation/RegCls2.h"

#include <QUrl>

using namespace KestrelApp;
using TesselaFuzz::check;

namespace {

// The argument quoted the way the entry format quotes, so that splitting gives it back.
QString quotedArg(const QString& arg)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (QStringLiteral("\"`$\\").contains(c))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

bool passes(const QStringList& command, const QString& address)
{
    for (qsizetype i = 1; i < command.size(); ++i) {
        if (command[i].contains(address))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DesktopEntryExec entry =
        DesktopEntryExec::Read(TesselaFuzz::writeInput(QStringLiteral("browser.desktop"), data, size));
    RegCls2::ProgramOfCommand(entry.exec);

    QStringList args;
    if (!DesktopEntryExec::Split(entry.exec, args))
        return 0;
    QStringList quoted;
    for (const QString& arg : args)
        quoted += quotedArg(arg);
    QStringList again;
    check(DesktopEntryExec::Split(quoted.join(QLatin1Char(' ')), again) && again == args,
          "quoted arguments split back as they were");

    const QString page = QStringLiteral("https://kestrel.invalid/w?a=1&b=\"x y\";$(id)`id`");
    const QString file = TesselaFuzz::scratchDir() + QStringLiteral("/受信 FAX \"1\" $(id).pdf");
    const QStringList web = entry.Command(page);
    const QStringList local = entry.Command(file);
    check(web.isEmpty() == local.isEmpty(), "whether an entry starts anything does not depend on the address");
    if (web.isEmpty())
        return 0;
    check(web.first() == args.first() && local.first() == args.first(), "the entry's own program comes first");
    check(passes(web, page), "the page's address is passed whole");
    check(passes(local, file) || passes(local, QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)),
          "the file is passed whole");
    return 0;
}
