// The fax viewer as a program of its own, for the file manager: "tessela-viewer <file>..." opens each file in a
// viewer window and ends when the last one closes.

#include "platform/FaxPrintCom.h"
#include "platform/MessageBox.h"
#include "platform/OnDemandFaxPrinter.h"
#include "platform/gui/QtMessageBox.h"
#include "platform/gui/QtTranslations.h"
#include "viewer/FaxViewerService.h"
#include "viewer/FaxViewerWindow.h"

#include <QApplication>
#include <QStringList>
#include <QUrl>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessela-viewer"));
    QApplication::setApplicationDisplayName(KestrelApp::Viewer::FaxViewerWindow::caption());
    KestrelApp::Platform::InstallQtTranslations(app);
    KestrelApp::Platform::QtMessageBox boxes;
    KestrelApp::Platform::MessageBox::install(&boxes);
    KestrelApp::Platform::OnDemandFaxPrinter printer;
    KestrelApp::Platform::FaxPrintCom::install(&printer);

    QStringList paths = app.arguments().mid(1);
    KestrelApp::Viewer::FaxViewerService viewer;
    int shown = 0;
    for (const QString& argument : std::as_const(paths)) {
        // The file manager may hand over addresses (%U) as well as paths.
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        shown += viewer.show(path, {}) ? 1 : 0;
    }
    int result = 0;
    if (shown == 0) {
        KestrelApp::Platform::MessageBox::ask(
            QStringLiteral("開くFAXのファイルを指定してください。"), KestrelApp::Viewer::FaxViewerWindow::caption(),
            KestrelApp::Platform::MsgIcon::Information, KestrelApp::Platform::MsgButtons::Ok);
    } else {
        result = QApplication::exec();
    }
    KestrelApp::Platform::FaxPrintCom::install(nullptr);
    KestrelApp::Platform::MessageBox::install(nullptr);
    return result;
}
