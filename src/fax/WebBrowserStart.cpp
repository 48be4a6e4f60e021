#include "fax/WebBrowserStart.h"

#include "foundation/CommonFuncCls.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace KestrelApp {

bool OpenWithDesktop(const QString& address)
{
    const QUrl url = QDir::isAbsolutePath(address) ? QUrl::fromLocalFile(address) : QUrl(address);
    return QDesktopServices::openUrl(url);
}

bool OpenWithBrowser(const QStringList& programs, const QString& address)
{
    for (const QString& program : programs) {
        if (program.isEmpty())
            continue;
        QProcess browser;
        browser.setProgram(program);
        browser.setArguments({address});
        browser.setStandardInputFile(QProcess::nullDevice());
        if (browser.startDetached())
            return true;
        // The program's path only: the address may carry the user's identity.
        CommonFuncCls().OutPutLog(
            QString(), QStringLiteral("OpenWithBrowser"),
            QStringLiteral("cannot start ") + program + QStringLiteral(": ") + browser.errorString(), false);
    }
    return OpenWithDesktop(address);
}

} // namespace KestrelApp
