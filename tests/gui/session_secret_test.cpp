// The saved login's passwords in the desktop's secret store: never in the registry store's file, moved there
// from the values older versions left, waited for at start-up, and the user told once when there is no store.

#include "SessionTestSupport.h"
#include "app/SecretStore.h"
#include "platform/gui/SessionEvents.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

QString storedSecret(const QString& key)
{
    QString secret;
    return SecretStore::Read(key, secret) == SecretStore::Status::Ok ? secret : QString();
}

const QString kNoStoreMessage = QStringLiteral(
    "パスワードを安全に保存できる場所（デスクトップのキーリング）が利用できないため、パスワードは保存されません。\n"
    "ログインのたびにパスワードを入力してください。");

} // namespace

TEST(SessionSecretStore, SavedPasswordLivesInTheStoreAndLogsInTheNextRun)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    s.answerLogin(kTel, kPassword, true, true, true);
    s.form.LoginRepeat();
    ASSERT_TRUE(s.form.blnIsLogIn);

    EXPECT_EQ(storedSecret(SecretStore::PasswordKey(kTel)), kPassword);
    EXPECT_EQ(registryText("KsalikFlg"), QStringLiteral("1"));
    QByteArray number;
    ASSERT_EQ(Crypt_Decode(registryText("Body").toLatin1(), number), CryptDecodeResult::Decoded);
    EXPECT_EQ(number, kTel.toLatin1());
    // Neither the password nor its scrambled form is in the registry store's file.
    const QByteArray file = registryFile();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_FALSE(file.contains(kPassword.toLatin1()));
    EXPECT_FALSE(file.contains(Crypt_GetCode(kPassword.toLatin1())));
    EXPECT_FALSE(registryHas("Major"));
    EXPECT_FALSE(registryHas("Minor"));
    EXPECT_EQ(s.boxesWith(kNoStoreMessage), 0);

    // Saving without the password takes the stored one away.
    s.form.bSavePwd = false;
    s.form.bAutoLogin = false;
    ASSERT_TRUE(s.form.WriteAutoLoginInfo());
    EXPECT_EQ(storedSecret(SecretStore::PasswordKey(kTel)), QString());
    EXPECT_EQ(registryText("KsalikFlg"), QStringLiteral("0"));
}

TEST(SessionSecretStore, PasswordOfAnOlderVersionMovesOutOfTheRegistry)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    saveAutoLogin(kTel);
    ASSERT_EQ(userKey().writeString(QStringLiteral("Major"), QString::fromLatin1(Crypt_GetCode(kPassword.toLatin1()))),
              Platform::RegStatus::Ok);
    ASSERT_EQ(userKey().writeString(QStringLiteral("Minor"), QString()), Platform::RegStatus::Ok);

    s.form.LoginRepeat();

    EXPECT_TRUE(s.form.blnIsLogIn);
    EXPECT_TRUE(s.dialogs.empty());
    EXPECT_FALSE(registryHas("Major"));
    EXPECT_FALSE(registryHas("Minor"));
    EXPECT_EQ(storedSecret(SecretStore::PasswordKey(kTel)), kPassword);
}

TEST(SessionSecretStore, PasswordOfAnOlderVersionStaysUntilTheStoreTakesIt)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    saveAutoLogin(kTel);
    const QString scrambled = QString::fromLatin1(Crypt_GetCode(kPassword.toLatin1()));
    ASSERT_EQ(userKey().writeString(QStringLiteral("Major"), scrambled), Platform::RegStatus::Ok);
    ASSERT_EQ(userKey().writeString(QStringLiteral("Minor"), QString()), Platform::RegStatus::Ok);
    // No session bus answers: the store cannot take the password.
    s.world.env.set("DBUS_SESSION_BUS_ADDRESS",
                    QStringLiteral("unix:path=") + s.world.env.root() + QStringLiteral("/no-bus"));

    s.form.LoginRepeat();

    // The automatic login still works with the old value, which stays as the one copy of the password.
    EXPECT_TRUE(s.form.blnIsLogIn);
    EXPECT_TRUE(s.dialogs.empty());
    EXPECT_EQ(registryText("Major"), scrambled);
    // An empty old value holds nothing to lose.
    EXPECT_FALSE(registryHas("Minor"));
    EXPECT_EQ(s.boxesWith(kNoStoreMessage), 1);
}

TEST(SessionSecretStore, ALoginThroughTheDialogKeepsTheOlderVersionsPasswordUntilTheStoreTakesIt)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    saveAutoLogin(kTel);
    ASSERT_EQ(userKey().writeNumber(QStringLiteral("KsalikFlg"), 0), Platform::RegStatus::Ok);
    const QString scrambled = QString::fromLatin1(Crypt_GetCode(kPassword.toLatin1()));
    ASSERT_EQ(userKey().writeString(QStringLiteral("Major"), scrambled), Platform::RegStatus::Ok);
    s.world.env.set("DBUS_SESSION_BUS_ADDRESS",
                    QStringLiteral("unix:path=") + s.world.env.root() + QStringLiteral("/no-bus"));
    // The dialog comes up with the old password; the user logs in keeping it saved.
    s.answerLogin(kTel, kPassword, true, true, false);

    s.form.LoginRepeat();

    ASSERT_TRUE(s.form.blnIsLogIn);
    ASSERT_EQ(s.dialogs.size(), 1u);
    EXPECT_EQ(s.dialogs[0].password, kPassword);
    // The store took nothing: the old value is still the one copy of the password.
    EXPECT_EQ(registryText("Major"), scrambled);
    EXPECT_EQ(registryText("KsalikFlg"), QStringLiteral("0"));
    EXPECT_EQ(s.boxesWith(kNoStoreMessage), 1);
}

TEST(SessionSecretStore, StartUpWaitsForAStoreThatIsNotReadyYet)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    saveAutoLogin(kTel);
    ASSERT_EQ(SecretStore::Remove(SecretStore::PasswordKey(kTel)), SecretStore::Status::Ok);
    // The store gives the password only during the second wait (as a keyring unlocked by the session).
    int waits = 0;
    s.world.clock.onProcessEvents = [&] {
        if (++waits == 40)
            SecretStore::Write(SecretStore::PasswordKey(kTel), kPassword);
    };

    s.form.LoginRepeat();

    EXPECT_TRUE(s.form.blnIsLogIn);
    EXPECT_TRUE(s.dialogs.empty());
    EXPECT_GE(s.world.clock.sleptMilliseconds(), 3000);
}

TEST(SessionSecretStore, TheToolBarsLoginDoesNothingWhileTheStartUpWaitsForTheStore)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    saveAutoLogin(kTel);
    ASSERT_EQ(SecretStore::Remove(SecretStore::PasswordKey(kTel)), SecretStore::Status::Ok);
    // While the start-up waits for the store, the user presses ログイン on the tool bar.
    bool clicked = false;
    s.world.clock.onProcessEvents = [&] {
        if (clicked)
            return;
        clicked = true;
        QTimer::singleShot(0, &s.form, [&s] { s.form.toolLogin->trigger(); });
    };
    s.answerLogin(kTel, kPassword);
    s.answerCancel();

    s.form.LoginRepeat();

    ASSERT_TRUE(clicked);
    // One login, through the one dialog the start-up shows when the store gave nothing.
    EXPECT_EQ(s.dialogs.size(), 1u);
    EXPECT_TRUE(s.form.blnIsLogIn);
    EXPECT_EQ(s.requests(QStringLiteral("/ts/login")), 1);
}

TEST(SessionSecretStore, TheEndOfTheSessionWhileTheStartUpWaitsForTheStoreStartsNothingAfterIt)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    // An adapter program (a script standing in for it) that the start-up would start.
    const QString program = QDir(s.world.env.programDir()).filePath(QStringLiteral("ferrox"));
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\n# FileVersion: 2, 0, 0, 0\necho \"$1\" > \"$0.args\"\n"));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    saveAutoLogin(kTel);
    ASSERT_EQ(SecretStore::Remove(SecretStore::PasswordKey(kTel)), SecretStore::Status::Ok);
    // The desktop's session ends while the start-up waits for the store.
    bool ended = false;
    s.world.clock.onProcessEvents = [&] {
        if (ended)
            return;
        ended = true;
        QTimer::singleShot(0, &s.form, [&s] { s.form.WndProc(Platform::SessionCode::EndSession, 1, 0); });
    };

    s.world.showAndActivate();

    ASSERT_TRUE(ended);
    EXPECT_TRUE(g_bUnLoad);
    EXPECT_TRUE(s.world.log().contains(QStringLiteral("▲End(KestrelApp::Form1::EndForSession)")));
    // Neither a login dialog nor the adapter after the end.
    EXPECT_TRUE(s.dialogs.empty());
    EXPECT_FALSE(s.world.log().contains(QStringLiteral("KestrelApp::Form1::CreateProcessAdapter")));
    EXPECT_FALSE(s.form.blnIsLogIn);
    EXPECT_FALSE(s.form.CheckArrivedMailTmr->isActive());
}

TEST(SessionSecretStore, StartUpGivesUpOnTheStoreAndShowsTheDialog)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    saveAutoLogin(kTel);
    ASSERT_EQ(SecretStore::Remove(SecretStore::PasswordKey(kTel)), SecretStore::Status::Ok);
    s.answerCancel();

    s.form.LoginRepeat();

    // After a few waits the dialog comes up with the saved number and every box set.
    ASSERT_EQ(s.dialogs.size(), 1u);
    EXPECT_EQ(s.dialogs[0].telNo, kTel);
    EXPECT_EQ(s.dialogs[0].password, QString());
    EXPECT_TRUE(s.dialogs[0].tel && s.dialogs[0].autoLogin);
    const qint64 slept = s.world.clock.sleptMilliseconds();
    EXPECT_GE(slept, 4 * 3000);
    EXPECT_LT(slept, 5 * 4000);
    EXPECT_FALSE(s.form.blnIsLogIn);
}

TEST(SessionSecretStore, WithoutAStoreThePasswordIsNotSavedAndTheUserToldOnce)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    // No session bus answers here.
    s.world.env.set("DBUS_SESSION_BUS_ADDRESS",
                    QStringLiteral("unix:path=") + s.world.env.root() + QStringLiteral("/no-bus"));
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    s.answerLogin(kTel, kPassword, true, true, true);
    s.form.LoginRepeat();
    ASSERT_TRUE(s.form.blnIsLogIn);
    EXPECT_EQ(s.boxesWith(kNoStoreMessage), 1);
    const auto box = std::find_if(s.world.boxes.shown().begin(), s.world.boxes.shown().end(),
                                  [](const auto& b) { return b.text == kNoStoreMessage; });
    EXPECT_EQ(box->caption, QStringLiteral("Tessela"));
    EXPECT_EQ(box->icon, Platform::MsgIcon::Warning);

    // Saving again does not tell again; the number is still saved, the password nowhere.
    ASSERT_TRUE(s.form.WriteAutoLoginInfo());
    s.form.WriteReserveLoginInfo();
    EXPECT_EQ(s.boxesWith(kNoStoreMessage), 1);
    QByteArray number;
    ASSERT_EQ(Crypt_Decode(registryText("Body").toLatin1(), number), CryptDecodeResult::Decoded);
    EXPECT_EQ(number, kTel.toLatin1());
    const QByteArray file = registryFile();
    EXPECT_FALSE(file.contains(kPassword.toLatin1()));
    EXPECT_FALSE(file.contains(kPassword.toLatin1().toBase64()));
    EXPECT_FALSE(file.contains(Crypt_GetCode(kPassword.toLatin1())));
}

TEST(SessionSecretStore, ReserveLoginKeepsOnlyTheNumberInTheRegistry)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    Form1World world;
    Form1& form = *world.form;
    form.pstrMsgTelNo = kTel;
    form.pstrPwd = kPassword;
    form.WriteReserveLoginInfo();

    EXPECT_EQ(QByteArray::fromBase64(registryText("Rsv_Telno").toLatin1()), kTel.toLatin1());
    EXPECT_TRUE(registryHas("Rsv_Pwd"));
    EXPECT_EQ(registryText("Rsv_Pwd"), QString());
    EXPECT_EQ(registryText("Rsv_MsgPwd"), QString());
    EXPECT_FALSE(registryFile().contains(kPassword.toLatin1().toBase64()));
    EXPECT_EQ(storedSecret(SecretStore::ReservePasswordKey), kPassword);
    EXPECT_EQ(storedSecret(SecretStore::ReserveMsgPasswordKey), QString());
}

TEST(SessionSecretStore, AnyTextIsKeptWholeAndASecondStoreUserSeesTheSameEntry)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    const QString key = QStringLiteral("0399990000 Msg PWD");
    // Line ends, spaces at either end, text beyond Latin-1 and an empty line: the request's own separators.
    const QString secret = QStringLiteral(" pa\nss\n\nwörd ＃パス\t ");
    ASSERT_EQ(SecretStore::Write(key, secret), SecretStore::Status::Ok);
    QString read;
    ASSERT_EQ(SecretStore::Read(key, read), SecretStore::Status::Ok);
    EXPECT_EQ(read, secret);

    // The entry is where the saved logins of earlier versions (and the desktop's own tools) find it.
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                               SecretStore::ServiceName, QStringLiteral("user"), key});
    ASSERT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()), secret);

    ASSERT_EQ(SecretStore::Remove(key), SecretStore::Status::Ok);
    EXPECT_EQ(SecretStore::Read(key, read), SecretStore::Status::NotFound);
    EXPECT_EQ(SecretStore::Remove(key), SecretStore::Status::Ok);
}
