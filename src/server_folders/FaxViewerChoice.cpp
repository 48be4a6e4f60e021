/*
 * Decides whether a fax file opens in the program's own viewer, and gives that viewer a way to
 * print. Show checks the file and the stored choice, asks the viewer whether it can take the file,
 * then hands over the work folder and a print callback. The callback outlives the call, so it
 * tracks the main window weakly and enters the same busy lock as the window's commands.
 */
#include "server_folders/FaxViewerChoice.h"

#include "app/Form1.h"
#include "foundation/RegCls.h"
#include "platform/FaxPrintCom.h"
#include "platform/OnDemandFaxViewer.h"

#include <QFileInfo>
#include <QPointer>

namespace KestrelApp::FaxViewerChoice {

namespace {

// A print asked for in a viewer window: as the print command prints, and not while another operation runs.
bool PrintForViewer(Form1& form, const QString& folder, QString& error)
{
    if (!g_bCMenuClickEnabled) {
        error = QStringLiteral("ほかの処理が終わってから、もう一度印刷してください。");
        return false;
    }
    // A failed check returns with error left as it was; the caller cannot count on a reason here.
    if (!form.PrintCheck(true))
        return false;
    form.ClickingEnabled(false, false);
    const bool printed = form.FaxPrint(folder);
    form.ClickingEnabled(true, true);
    if (!printed)
        error = Platform::FaxPrintCom::current().lastError();
    return printed;
}

} // namespace

bool Enabled()
{
    // The preset of 1 is what makes a missing value count as on. Any stored value other than 0
    // counts as on too.
    qint32 value = 1;
    RegCls::ReadQueryValue(QLatin1String(RegValueName), value);
    return value != 0;
}

void SetEnabled(RegCls& registry, bool enabled)
{
    registry.WriteValue(QLatin1String(RegValueName), enabled ? 1 : 0);
}

bool IsFaxFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff") || suffix == QLatin1String("pdf");
}

bool Show(Form1& form, const QString& path)
{
    // These checks come before the viewer is fetched, so a file it would not be asked about, or a
    // choice that is off, does not load it.
    if (path.isEmpty() || !IsFaxFileName(path) || !QFileInfo(path).isFile() || !Enabled())
        return false;
    Platform::FaxViewerCom& viewer = Platform::OnDemandFaxViewer::instance();
    if (!viewer.canShow(path))
        return false;
    Platform::FaxViewerHost host;
    host.workFolder = form.GetWorkFolder();
    // A viewer may stay open after the main window has gone.
    host.print = [window = QPointer<Form1>(&form)](const QString& folder, QString& error) {
        if (window)
            return PrintForViewer(*window, folder, error);
        error = QStringLiteral("Tesselaが終了したため印刷できません。");
        return false;
    };
    return viewer.show(path, host);
}

} // namespace KestrelApp::FaxViewerChoice
