// The service's web pages in the user's browser: the start or login page, the file-fax page and help, and the
// send-list address of the progress window.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "fax/BrowserCtrlCls.h"
#include "fax/WebBrowserStart.h"
#include "fax/WebLauncherPage.h"
#include "fax/WebPageAddress.h"
#include "foundation/RegCls2.h"

#include <exception>
#include <stdexcept>

namespace KestrelApp {

namespace {

enum class Browser { UserChosen, Default };

QString what(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

QStringList programsOf(const RegCls2& browsers, Browser which)
{
    if (which == Browser::Default)
        return browsers.nDefBrowserFound ? QStringList{browsers.pstrDefBrowserPath} : QStringList();
    return browsers.nRegBrowserFound ? browsers.pstrRegBrowserPaths : QStringList();
}

// An address that carries the user's identity reaches the browser through a launcher page, never on its command
// line; the others are handed over as they are. Throws when nothing could be opened.
void openPage(Form1& form, const QString& address, bool bIdentified, Browser which)
{
    const RegCls2 browsers;
    const QStringList programs = programsOf(browsers, which);
    QString target = address;
    if (bIdentified) {
        if (!form.pWebLauncher)
            form.pWebLauncher = new WebLauncherPage(&form);
        target = form.pWebLauncher->Write(address);
    }
    if (!OpenWithBrowser(programs, target)) {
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
