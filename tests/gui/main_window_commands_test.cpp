// Every command of the main window a user can see reaches its handler: each item of the menu bar, of the two
// context menus and each tool-bar button, triggered through its action as a click or a key would.

#include "PrintTestSupport.h"
#include "SessionTestSupport.h"

#include "dialogs/SetOptionFrm.h"
#include "local_folders/FileListClipboard.h"
#include "local_folders/LocalFolderLayout.h"
#include "support/FaxTiffFiles.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// What the window shows when the command is given.
enum class Scene {
    // The local received faxes, one unread and one read, both selected.
    LocalFaxes,
    // The account folder of the tree, nothing selected in the list, a file list on the clipboard.
    TreeWithClipboard,
    // A folder of the user's own in the tree.
    SubFolder,
};

struct Command
{
    QAction* Form1::*action;
    // The name under which the handler (or the operation the button runs) logs its start.
    QString logged;
    Scene scene = Scene::LocalFaxes;
};

QString form1(const char* method)
{
    return QStringLiteral("KestrelApp::Form1::") + QLatin1String(method);
}

} // namespace

TEST(MainWindowCommands, EveryCommandAUserCanSeeReachesItsHandler)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    // A browser that does nothing with what it is given, and no default printer.
    const QString quiet = QDir(s.world.env.programDir()).filePath(QStringLiteral("quiet-browser"));
    ASSERT_TRUE(writeFile(quiet, "#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(quiet, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    s.world.env.set("BROWSER", quiet);
    const ScopedDefaultPrinter noPrinter{QString()};
    ASSERT_TRUE(s.logIn());
    Form1& form = s.form;
    g_bFirstLoad = false;
    // An adapter that has made its window known (the main window's own: what it is sent causes nothing here).
    form.hAdapterWnd = form.Handle();

    // The dialogs a command opens are closed again as they open.
    const SetOptionFrm::ScopedDriver options([](SetOptionFrm& dialog) { dialog.btnCancel->click(); });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer.start(20);

    const Command commands[] = {
        {&Form1::mnuF_Open, form1("mnuF_Open_Click")},
        {&Form1::mnuF_FaxSend, form1("mnuF_FaxSend_Click")},
        {&Form1::mnuF_MakeFax, form1("mnuF_MakeFax_Click")},
        {&Form1::mnuF_Update, form1("mnuF_Update_Click")},
        {&Form1::mnuF_AnotherLogin, form1("mnuF_AnotherLogin_Click")},
        {&Form1::mnuF_Logout, form1("mnuF_Logout_Click")},
        {&Form1::mnuF_Send, form1("mnuF_Send_Click")},
        {&Form1::mnuF_Print, form1("mnuF_Print_Click")},
        {&Form1::mnuF_Close, form1("mnuF_Close_Click")},
        {&Form1::mnuE_Copy, form1("mnuE_Copy_Click")},
        {&Form1::mnuE_Paste, form1("mnuE_Paste_Click"), Scene::TreeWithClipboard},
        {&Form1::mnuE_Delete, form1("mnuE_Delete_Click")},
        {&Form1::mnuE_Open, form1("mnuE_Open_Click")},
        {&Form1::mnuE_UnOpened, form1("mnuE_UnOpened_Click")},
        {&Form1::mnuE_SelAll, form1("mnuE_SelAll_Click")},
        {&Form1::mnuE_MakeFolder, form1("ShowCreateFolderDlg"), Scene::SubFolder},
        {&Form1::mnuE_RenameFolder, form1("ShowRenameFolderDlg"), Scene::SubFolder},
        {&Form1::mnuE_EraseFolder, form1("ShowDeleteFolderMsg"), Scene::SubFolder},
        {&Form1::mnuS_Env, form1("mnuS_Env_Click")},
        {&Form1::mnuS_Fax, form1("mnuS_Fax_Click")},
        {&Form1::mnuH_Help, form1("mnuH_Help_Click")},
        {&Form1::mnuH_Ver, form1("mnuH_Ver_Click")},
        {&Form1::cmnuF_Print, form1("mnuF_Print_Click")},
        {&Form1::cmnuE_Copy, form1("mnuE_Copy_Click")},
        {&Form1::cmnuE_Paste, form1("mnuE_Paste_Click"), Scene::TreeWithClipboard},
        {&Form1::cmnuE_Del, form1("mnuE_Delete_Click")},
        {&Form1::cmnuE_Open, form1("mnuE_Open_Click")},
        {&Form1::cmnuE_UnOpened, form1("mnuE_UnOpened_Click")},
        {&Form1::cmnuE_OMake, form1("ShowCreateFolderDlg"), Scene::SubFolder},
        {&Form1::cmnuE_Rename, form1("ShowRenameFolderDlg"), Scene::SubFolder},
        {&Form1::cmnuE_DelFolder, form1("ShowDeleteFolderMsg"), Scene::SubFolder},
        {&Form1::cmnuE_PasteOrg, form1("mnuE_Paste_Click"), Scene::TreeWithClipboard},
        {&Form1::toolLogin, form1("mnuF_Logout_Click")},
        {&Form1::toolUpdate, QStringLiteral("手動更新")},
        {&Form1::toolWaitFax, form1("mnuF_Send_Click")},
        {&Form1::toolSendFax, form1("OpenFileFaxSend")},
        {&Form1::toolMsgOpen, form1("OpenWebMail")},
        {&Form1::toolHelp, form1("mnuH_Help_Click")},
        {&Form1::toolMakeFax, form1("mnuF_MakeFax_Click")},
    };

    // The table holds every command there is to see: one added later without a row here fails.
    QSet<QString> listed;
    for (const Command& c : commands)
        listed.insert((form.*c.action)->objectName());
    QList<QAction*> visible;
    for (const QMenu* menu :
         {form.mnuFile, form.mnuEdit, form.mnuSet, form.mnuHelp, form.EditCMenu, form.OrgFolderCMenu})
        visible += menu->actions();
    visible += form.toolBarMenu->actions();
    for (const QAction* action : std::as_const(visible)) {
        if (!action->isSeparator() && action->isVisible() && !action->objectName().isEmpty()) {
            EXPECT_TRUE(listed.contains(action->objectName())) << action->objectName().toStdString();
        }
    }

    const QString recv = form.xmlData.pstrFaxSendRecvWorkFolderName + QLatin1Char('/');
    const QString unread = QStringLiteral("20120315123456_0312345678_N.tif");
    const QString read = QStringLiteral("20120316123456_0312345678.tif");
    for (const Command& c : commands) {
        QAction* action = form.*c.action;
        SCOPED_TRACE(action->objectName().toStdString());
        // Commands before it may have logged out, hidden the window or deleted the faxes.
        if (!form.blnIsLogIn) {
            ASSERT_TRUE(s.logIn());
        }
        form.show();
        QCoreApplication::processEvents();
        for (const QString& name : {unread, read}) {
            if (!QFile::exists(recv + name)) {
                ASSERT_TRUE(writeFaxTiff(recv + name, {1728, 1100, 204, 98, 3, 1}));
            }
        }
        if (c.scene == Scene::LocalFaxes) {
            form.lblRecvFax_Click();
            form.MailListLV->selectAll();
        } else if (c.scene == Scene::TreeWithClipboard) {
            FileListClipboard::SetFileList({recv + read});
            form.LocalFolderTV->setCurrentItem(form.LocalFolderTV->topLevelItem(0));
            form.LocalFolderTV_AfterSelect();
            form.MailListLV->clearSelection();
        } else {
            ASSERT_TRUE(QDir().mkpath(LocalFolderLayout::AccountFolder(form.xmlData, kTel) + QStringLiteral("/own")));
            form.ResetFolderTV();
            const QList<QTreeWidgetItem*> own =
                form.LocalFolderTV->findItems(QStringLiteral("own"), Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(own.size(), 1);
            form.LocalFolderTV->setCurrentItem(own.front());
            form.LocalFolderTV_AfterSelect();
        }
        // The menus are opened, as a user reaches their items.
        for (QMenu* menu : {form.mnuFile, form.mnuEdit, form.mnuSet, form.mnuHelp})
            Q_EMIT menu->aboutToShow();
        // A login with another number logs in again with this one.
        if (action == form.mnuF_AnotherLogin)
            s.answerLogin(kTel, kPassword);
        ASSERT_TRUE(action->isEnabled());

        const QString start = QStringLiteral("▽Start(") + c.logged + QLatin1Char(')');
        const qsizetype before = s.world.log().count(start);
        action->trigger();
        EXPECT_GT(s.world.log().count(start), before) << start.toStdString();
        EXPECT_TRUE(g_bCMenuClickEnabled);
    }
}

TEST(MainWindowCommands, TheAdapterSettingsAreOfferedOnlyOnceTheAdapterWindowIsKnown)
{
    Form1World world;
    Form1& form = *world.form;
    form.blnIsLogIn = form.blnIsOnline = true;
    form.SetLoginControl(true, true, 0);
    for (const bool known : {false, true, false}) {
        form.hAdapterWnd = known ? form.Handle() : 0;
        Q_EMIT form.mnuSet->aboutToShow();
        EXPECT_EQ(form.mnuS_Fax->isEnabled(), known);
    }
}
