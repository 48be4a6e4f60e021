// The process entry: one instance per user session. A second start hands over to the running one and ends.

#include "app/Form1.h"
#include "foundation/RegCls.h"
#include "platform/FaxPrintCom.h"
#include "platform/FaxRequests.h"
#include "platform/GnutlsInit.h"
#include "platform/MessageBox.h"
#include "platform/OnDemandFaxPrinter.h"
#include "platform/Paths.h"
#include "platform/ShiftedClock.h"
#include "platform/SingleInstance.h"
#include "platform/WindowMessages.h"
#include "platform/gui/OnDemandSoundPlayer.h"
#include "platform/gui/QtMessageBox.h"
#include "platform/gui/QtTranslations.h"
#include "platform/gui/RecordingMessageBox.h"
#include "platform/gui/SessionEvents.h"
#include "service/Transport.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace KestrelApp {

namespace {

void showRemainingProcessMessage()
{
    Platform::MessageBox::ask(QStringLiteral("プロセス（Tessela.exe）が残っているため起動できません。"
                                             "マシンを再起動するか、プロセスを終了させて下さい。"),
                              QStringLiteral("Tessela"), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
}

// The end of the session must end the process within a few seconds, whatever the window's thread is doing.
constexpr unsigned kHardStopSeconds = 6;

// Inside the SIGTERM handler: the transfer in progress stops and no further request starts, so the window's
// thread gets to the end sequence; should it still not get there, the alarm ends the process.
void onTerminationSignal()
{
    EndTransfers();
    ::alarm(kHardStopSeconds);
}

// Another instance holds the mutex: ask its window to show itself.
void handOver()
{
    qint32 stored = 0;
    RegCls::ReadQueryValue(QLatin1String(RegValue::WndHWND), stored);
    const auto window = static_cast<Platform::WindowHandle>(stored);
    if (window == 0) {
        showRemainingProcessMessage();
        return;
    }
    const quint32 open = Platform::registerWindowMessage(QStringLiteral("WM_TS_OPEN"));
    if (open == 0)
        return;
    // A window that no longer takes messages belongs to an instance that is ending or hung: the user learns
    // why nothing appears instead of waiting for a window that never comes.
    if (!Platform::postWindowMessage(window, open, 0, 0))
        showRemainingProcessMessage();
}

// The documents after "--send-fax" (the file manager's "TesselaでFAX送信"), as absolute paths.
QStringList faxFilesGiven(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--send-fax"));
    QStringList files;
    for (qsizetype i = at < 0 ? arguments.size() : at + 1; i < arguments.size(); ++i)
        files.append(QFileInfo(arguments[i]).absoluteFilePath());
    return files;
}

// Another instance holds the mutex and documents were given: its send window takes them.
bool handOverFaxFiles(const QStringList& files)
{
    QJsonArray paths;
    for (const QString& file : files)
        paths.append(file);
    QJsonObject answer;
    QString error;
    return Platform::askFaxRequest(
               Platform::faxRequestSocketPath(Platform::runtimeDir()),
               {{QStringLiteral("command"), QStringLiteral("open")}, {QStringLiteral("files"), paths}}, 10000, answer,
               error) &&
           answer.value(QStringLiteral("ok")).toBool();
}

int WinMain(const QStringList& faxFiles)
{
    Platform::SingleInstance mutex(QStringLiteral("Tessela_alesseT"));
    if (!mutex.tryAcquire()) {
        if (faxFiles.isEmpty() || !handOverFaxFiles(faxFiles))
            handOver();
        return 0;
    }
    {
        Form1 form;
        if (!faxFiles.isEmpty())
            form.m_pendingFaxFiles = faxFiles;
        Platform::SessionEvents session([&form, &mutex](quint32 code, quint32 wParam, qint32 lParam) {
            const qint64 answer = form.WndProc(code, wParam, lParam);
            if (code == Platform::SessionCode::EndSession) {
                // Nothing that was running or open when the session ended may carry on: a dialog returning now
                // would go on into what follows it. The end sequence has saved what needs saving.
                mutex.release();
                std::fflush(nullptr);
                ::_exit(0);
            }
            return answer;
        });
        session.watchSleep();
        session.watchSessionManager();
        Platform::SessionEvents::setTerminationSignalHook(onTerminationSignal);
        session.watchTermination();
        // Shown and activated, as a program's start does: the first activation (start-up login, published
        // handle) must not wait for a window manager to hand out the focus; without one it never would.
        form.show();
        form.activateWindow();
        QApplication::exec();
    }
    mutex.release();
    return 0;
}

} // namespace

} // namespace KestrelApp

int main(int argc, char** argv)
{
    KestrelApp::Platform::GnutlsInit::prepare();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The desktop entry's name: Wayland compositors match the window to its entry (icon, name) by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSELA_APP_ID));
    KestrelApp::Platform::InstallQtTranslations(app);

    using namespace KestrelApp;
    std::unique_ptr<Platform::MessageBox> boxes;
    const QString boxLog = qEnvironmentVariable(Platform::RecordingMessageBox::EnvironmentVariable);
    if (boxLog.isEmpty())
        boxes = std::make_unique<Platform::QtMessageBox>();
    else
        boxes = std::make_unique<Platform::RecordingMessageBox>(
            boxLog, Platform::RecordingMessageBox::answerNamed(
                        qEnvironmentVariable(Platform::RecordingMessageBox::PreferVariable)));
    Platform::MessageBox::install(boxes.get());
    std::unique_ptr<Platform::ShiftedClock> shiftedClock;
    const QString clockShift = qEnvironmentVariable(Platform::ShiftedClock::EnvironmentVariable);
    if (!clockShift.isEmpty()) {
        shiftedClock = std::make_unique<Platform::ShiftedClock>(clockShift);
        Platform::Clock::install(shiftedClock.get());
    }
    // Sound and printing are loaded when first used: most starts need neither before the window and the login.
    Platform::OnDemandSoundPlayer sound;
    Platform::SoundPlayer::install(&sound);
    Platform::OnDemandFaxPrinter printer;
    Platform::FaxPrintCom::install(&printer);

    // The process-wide transport objects serve every request from here to the end.
    http();
    webupload();

    const int result = WinMain(faxFilesGiven(QApplication::arguments()));

    Platform::FaxPrintCom::install(nullptr);
    Platform::SoundPlayer::install(nullptr);
    Platform::Clock::install(nullptr);
    Platform::MessageBox::install(nullptr);
    return result;
}
