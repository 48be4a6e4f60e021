/*
 * Decides whether a fax file opens in the program's own viewer or is left to the desktop's
 * program, and words the title of the viewer's window. Show puts the file and the stored choice to
 * the test before it touches the viewer, then hands over a callback through which a later print
 * request comes back to the main window and PrintForViewer. ReceivedTitle and LocalTitle work out
 * who and when, from a server record or a local row, and leave the wording to Title.
 */
#include "server_folders/FaxViewerChoice.h"

#include "app/Form1.h"
#include "foundation/RegCls.h"
#include "local_folders/LocalFileName.h"
#include "platform/Cp932.h"
#include "platform/FaxPrintCom.h"
#include "platform/OnDemandFaxViewer.h"
#include "server_folders/ServerListCells.h"
#include "service/stDataList.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace KestrelApp::FaxViewerChoice {

namespace {

// A print asked for in a viewer window: as the print command prints, and not while another operation runs.
bool PrintForViewer(Form1& form, const QString& folder, QString& error)
{
    // The main window's commands test the same flag before they start, so a viewer's print cannot
    // cut into a running download or deletion.
    if (!g_bCMenuClickEnabled) {
        error = QStringLiteral("ほかの処理が終わってから、もう一度印刷してください。");
        return false;
    }
    // A refusal by PrintCheck leaves error as the caller passed it; the busy refusal and a failed
    // print fill it.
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
    // Starts at 1 so that a missing value means on. A stored number other than 0 counts as on too.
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
    // Takes what follows the last dot: "A.TIFF" passes, "a.tif.zip" does not. The file's content
    // is not looked at.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff") || suffix == QLatin1String("pdf");
}

bool Show(Form1& form, const QString& path, const QString& title)
{
    // Enabled comes last, so the registry is read just for an existing file with a fax name.
    if (path.isEmpty() || !IsFaxFileName(path) || !QFileInfo(path).isFile() || !Enabled())
        return false;
    Platform::FaxViewerCom& viewer = Platform::OnDemandFaxViewer::instance();
    if (!viewer.canShow(path))
        return false;
    Platform::FaxViewerHost host;
    host.workFolder = form.GetWorkFolder();
    host.title = title;
    // A viewer may stay open after the main window has gone.
    host.print = [window = QPointer<Form1>(&form)](const QString& folder, QString& error) {
        // The QPointer turns null when the Form1 is destroyed, so a late print is refused with a
        // message instead of reaching a dead object.
        if (window)
            return PrintForViewer(*window, folder, error);
        error = QStringLiteral("Tesselaが終了したため印刷できません。");
        return false;
    };
    return viewer.show(path, host);
}

QString Title(bool received, const QString& whom, const QString& date)
{
    const QString who = whom.trimmed();
    const QString when = date.trimmed();
    if (who.isEmpty() && when.isEmpty())
        return {};
    QString title;
    // The withheld text is tested before the direction matters, so it reads the same for received
    // and sent. With whom " 123 ", date "5/1" and received false the result is "123へのFAX（5/1）";
    // without a date the brackets go too.
    if (who.isEmpty())
        title = received ? QStringLiteral("受信FAX") : QStringLiteral("送信FAX");
    else if (who == LocalFileName::WithheldText)
        title = who + QStringLiteral("のFAX");
    else
        title = who + (received ? QStringLiteral("からのFAX") : QStringLiteral("へのFAX"));
    return when.isEmpty() ? title : title + QStringLiteral("（") + when + QStringLiteral("）");
}

QString ReceivedTitle(const stDataList& record)
{
    const QString name = Platform::fromCp932(fieldText(record.szDisplayName)).trimmed();
    const QString number = Platform::fromCp932(fieldText(record.szTelNumber)).trimmed();
    // The service names a withheld caller "anonymous", the program's file names "0000000000".
    const bool withheld = number == QLatin1String("anonymous") || number == LocalFileName::WithheldNumber;
    QString whom;
    // Name "A" with number "123" gives "A（123）"; a name equal to the number, or one of the two
    // empty, gives the single text left. A withheld caller's number is never shown, and without a
    // name the exact WithheldText is passed on because Title compares against it.
    if (withheld)
        whom = name.isEmpty() ? LocalFileName::WithheldText : name;
    else if (name.isEmpty() || number.isEmpty() || name == number)
        whom = name.isEmpty() ? number : name;
    else
        whom = name + QStringLiteral("（") + number + QStringLiteral("）");
    return Title(true, whom, ServerList::DateCell(Platform::fromCp932(fieldText(record.szDateTime))));
}

QString LocalTitle(SEL_FOLDER folder, const QString& fileName, const QString& date, const QString& number)
{
    if (number.isEmpty())
        return {};
    switch (folder) {
    case SEL_FOLDER::RecvFax:
        return Title(true, number, date);
    case SEL_FOLDER::SendFax:
    case SEL_FOLDER::WaitSendFax:
        return Title(false, number, date);
    case SEL_FOLDER::Non: {
        // A tree folder holds anything; only the names the program gives its faxes say who and when.
        const QString head = fileName.section(QLatin1Char('_'), 0, 0);
        // "20240131120000_123.pdf" has a head of 14 digits and counts as received. The range test
        // admits ASCII digits alone, where QChar::isDigit would also take full-width ones.
        const bool stamped = head.size() == 14 && std::all_of(head.cbegin(), head.cend(), [](QChar c) {
                                 return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                             });
        if (head.startsWith(QLatin1String("MCRF")) || stamped)
            return Title(true, number, date);
        if (head.startsWith(QLatin1String("MCSF")) || head.startsWith(QLatin1String("MLSF")))
            return Title(false, number, date);
        return {};
    }
    default:
        return {};
    }
}

} // namespace KestrelApp::FaxViewerChoice
