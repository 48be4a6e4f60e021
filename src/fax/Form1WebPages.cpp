// The service's web pages in the user's browser: the start or login page, the file-fax page and help, and the
// send-list address of the progress window.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "fax/BrowserCtrlCls.h"
#include "fax/WebBrowserStart.h"
#include "fax/WebLauncherPage.h"
#include "fax/WebPageAddress.h"
#include "foundation/RegCls2.h"

#include <QScopedValueRollback>

#include <exception>
#include <stdexcept>

namespace KestrelApp {

namespace {

enum class Browser { UserChosen, Default };

QString what(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

// The command lines that open the target with the chosen browser: the default browser by its desktop entry's
// command, each program of the user's list with the target as its only argument.
QList<QStringList> commandsOf(const RegCls2& browsers, Browser which, const QString& target)
{
    QList<QStringList> commands;
    if (which == Browser::Default) {
        if (browsers.nDefBrowserFound)
            commands.append(browsers.defBrowserEntry.Command(target));
        return commands;
    }
    if (browsers.nRegBrowserFound) {
        for (const QString& program : browsers.pstrRegBrowserPaths)
            commands.append(QStringList{program, target});
    }
    return commands;
}

// An address that carries the user's identity reaches the browser through a launcher page, never on its command
// line; the others are handed over as they are. Throws when nothing could be opened.
void openPage(Form1& form, const QString& address, bool bIdentified, Browser which)
{
    // Events arrive while a started browser is watched: a second opening then would replace the launcher the
    // first browser is still to read, so it waits for the first to be done, as the busy gate makes the tool bar.
    static bool opening = false;
    if (opening) {
        Form1Log::Error(form.pstrMsgTelNo, Form1Log::Name("openPage"), QStringLiteral("a browser is still starting"));
        return;
    }
    const QScopedValueRollback<bool> busy(opening, true);

    const RegCls2 browsers;
    QString target = address;
    if (bIdentified) {
        if (!form.pWebLauncher)
            form.pWebLauncher = new WebLauncherPage(&form);
        target = form.pWebLauncher->Write(address);
    }
    QList<QStringList> commands = commandsOf(browsers, which, target);
    // The launcher stands for an https address: where the user's own browsers are none or do not start, the
    // system would have opened that address with its https browser, not the page with the handler of HTML files.
    if (bIdentified && which == Browser::UserChosen && browsers.nDefBrowserFound)
        commands.append(browsers.defBrowserEntry.Command(target));
    // A launcher removed meanwhile (a logout during the watch) is not handed to another browser.
    const auto stillWanted = [&form, bIdentified, target] {
        return !bIdentified || (form.pWebLauncher && form.pWebLauncher->Path() == target);
    };

    const bool gateWasOpen = g_bCMenuClickEnabled;
    if (gateWasOpen)
        form.ClickingEnabled(false, false);
    const bool opened = OpenWithBrowser(commands, target, stillWanted);
    if (gateWasOpen && !g_bCMenuClickEnabled)
        form.ClickingEnabled(true, true);
    if (!opened) {
        form.RemoveWebLauncher();
        throw std::runtime_error(QStringLiteral("ブラウザを起動できませんでした。").toLocal8Bit().toStdString());
    }
}

} // namespace

bool Form1::OpenWebMail(int)
{
    Form1Log::Start("OpenWebMail");
    try {
        const BrowserCtrlCls browserCtrl;
        if (httpCov.bLogin) {
            if (browserCtrl.KSBrowserActivate(BrowserCtrlCls::StartPage, pstrAccountId) == 0)
                openPage(*this, WebPageAddress::Start(pstrKs_telnumber, pstrPwd), true, Browser::UserChosen);
        } else {
            if (browserCtrl.KSBrowserActivate(BrowserCtrlCls::LoginPage, QString()) == 0)
                openPage(*this, WebPageAddress::Login(), false, Browser::Default);
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("OpenWebMail"), what(e));
        return false;
    }
    Form1Log::End("OpenWebMail");
    return true;
}

bool Form1::OpenFileFaxSend()
{
    Form1Log::Start("OpenFileFaxSend");
    try {
        if (httpCov.bLogin && BrowserCtrlCls().KSBrowserActivate(BrowserCtrlCls::FileFax, pstrAccountId) == 0)
            openPage(*this, WebPageAddress::FileFax(pstrKs_telnumber, pstrPassword), true, Browser::UserChosen);
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("OpenFileFaxSend"), what(e));
        return false;
    }
    Form1Log::End("OpenFileFaxSend");
    return true;
}

void Form1::mnuH_Help_Click()
{
    Form1Log::Start("mnuH_Help_Click");
    try {
        if (BrowserCtrlCls().KSBrowserActivate(BrowserCtrlCls::Help, QString()) == 0)
            openPage(*this, WebPageAddress::Help(), false, Browser::UserChosen);
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("mnuH_Help_Click"), what(e));
        return;
    }
    Form1Log::End("mnuH_Help_Click");
}

void Form1::mnuF_Open_Click()
{
    Form1Log::Start("mnuF_Open_Click");
    OpenWebMail(0);
    Form1Log::End("mnuF_Open_Click");
}

void Form1::mnuF_FaxSend_Click()
{
    Form1Log::Start("mnuF_FaxSend_Click");
    OpenFileFaxSend();
    Form1Log::End("mnuF_FaxSend_Click");
}

QString Form1::GetFaxSendInfoURL() const
{
    if (!httpCov.bLogin)
        return {};
    return WebPageAddress::SendList(pstrKs_telnumber, pstrPassword);
}

void Form1::RemoveWebLauncher()
{
    if (pWebLauncher)
        pWebLauncher->Remove();
}

} // namespace KestrelApp
