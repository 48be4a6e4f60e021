#pragma once

// A main window talking to a running kestrel-sim, with a login dialog the test types into.

#include "Form1TestSupport.h"
#include "app/LoginFrm.h"
#include "foundation/Crypt.h"
#include "foundation/RegCls.h"
#include "platform/Cp932.h"
#include "platform/Registry.h"
#include "service/ServiceHost.h"
#include "support/KestrelSim.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace TesselaTest {

inline const QString kTel = QStringLiteral("0312345678");
inline const QString kPassword = QStringLiteral("password1");
inline const QString kOtherTel = QStringLiteral("0398765432");
inline const QString kOtherPassword = QStringLiteral("secret22");

// What the login dialog held each time it was shown.
struct DialogSeen
{
    QString telNo;
    QString password;
    bool tel = false;
    bool pwd = false;
    bool autoLogin = false;
    bool msgPwd = false;
};

struct SessionWorld
{
    KestrelSim sim;
    Form1World world;
    KestrelApp::Form1& form;
    std::vector<DialogSeen> dialogs;
    // One answer per showing of the dialog; when they run out the dialog is cancelled.
    std::vector<std::function<void(KestrelApp::LoginFrm&)>> answers;

    SessionWorld() : form(*world.form)
    {
        sim.applyTo(world.env);
        form.httpCov.SetHttpDomainName(KestrelApp::ServiceBase());
        form.webuploadCov.SetHttpDomainName(KestrelApp::ServiceBase());
        world.loginDriver.set([this](KestrelApp::LoginFrm& dialog) {
            dialogs.push_back({dialog.UserIdTxt->text(), dialog.PasswordTxt->text(), dialog.chkTel->isChecked(),
                               dialog.chkPwd->isChecked(), dialog.chkAutoLogin->isChecked(),
                               dialog.chkMsgPwd->isChecked()});
            const size_t index = dialogs.size() - 1;
            if (index < answers.size())
                answers[index](dialog);
            else
                dialog.CancelBtn_Click();
        });
    }

    bool ready() const { return sim.isRunning(); }

    // The next showing of the dialog types these and presses Login; save boxes as given.
    void answerLogin(const QString& tel, const QString& password, bool saveTel = false, bool savePwd = false,
                     bool autoLogin = false)
    {
        answers.push_back([=](KestrelApp::LoginFrm& dialog) {
            dialog.UserIdTxt->setText(tel);
            dialog.PasswordTxt->setText(password);
            dialog.chkTel->setChecked(saveTel);
            dialog.chkPwd->setChecked(savePwd);
            dialog.chkAutoLogin->setChecked(autoLogin);
            dialog.LoginBtn_Click();
        });
    }
    void answerCancel()
    {
        answers.push_back([](KestrelApp::LoginFrm& dialog) { dialog.CancelBtn_Click(); });
    }

    // Logs in as kTel through the dialog; true when the client is logged in and online afterwards.
    bool logIn(const QString& tel = kTel, const QString& password = kPassword)
    {
        answerLogin(tel, password);
        form.LoginRepeat();
        return form.blnIsLogIn && form.blnIsOnline;
    }

    // Requests the service received on one path since the last clearReceived.
    int requests(const QString& path) const { return static_cast<int>(sim.received(path).size()); }

    // The boxes shown whose text is exactly this.
    int boxesWith(const QString& text) const
    {
        int count = 0;
        for (const auto& box : world.boxes.shown())
            count += box.text == text ? 1 : 0;
        return count;
    }
};

inline KestrelApp::Platform::RegistryKey userKey()
{
    return KestrelApp::Platform::RegistryKey(KestrelApp::Platform::RegistryRoot::CurrentUser,
                                             QString::fromLatin1(KestrelApp::Platform::kKestrelKeyPath));
}

inline QString registryText(const char* name)
{
    QString text;
    userKey().readString(QLatin1String(name), text);
    return text;
}

inline bool registryHas(const char* name)
{
    QString text;
    return userKey().readString(QLatin1String(name), text) == KestrelApp::Platform::RegStatus::Ok;
}

// The registry store's file as it lies on the disk.
inline QByteArray registryFile()
{
    return readFile(userKey().filePath());
}

// Writes what a saved automatic login leaves in the registry store: the flag and the scrambled number.
inline void saveAutoLogin(const QString& tel)
{
    auto key = userKey();
    key.create();
    key.writeNumber(QStringLiteral("KsalikFlg"), 1);
    key.writeString(QStringLiteral("Body"),
                    QString::fromLatin1(KestrelApp::Crypt_GetCode(KestrelApp::Platform::toCp932(tel))));
}

// The tests that need the desktop's secret store run where scripts/with-test-services provides one.
inline bool secretStoreProvided()
{
    return !qEnvironmentVariableIsEmpty("TESSELA_SECRET_STORE");
}

} // namespace TesselaTest
