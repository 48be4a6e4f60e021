/*
 * Builds a fresh main window in each test and compares its fixed make-up with values written out
 * here: menus, tool bar, message list, folder panels, status bar and tray icons. Menus are
 * flattened into string lists by two helpers, so one comparison covers text, order, separators and
 * visibility at once. Most checks read widget properties straight after construction; those on
 * positions, focus and the tray icon first show the window or let events run, because Qt settles
 * these only then. Changing a caption, a width or the order of items in the window means changing
 * the literal here too.
 */
#include "Form1TestSupport.h"
#include "WaitFor.h"
#include "dialogs/ClickableLabel.h"
#include "platform/gui/TrayIcon.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace KestrelApp;
using TesselaTest::Form1World;
using TesselaTest::waitFor;

namespace {

// The menu's items in order: their texts, "-" for a separator, "(hidden)" after the text of a hidden item.
QStringList items(const QMenu* menu)
{
    QStringList texts;
    // A menu's action list includes its hidden items, and visibility here is the action's own
    // property, so the menu need not be open. A hidden item keeps its place in the list and a test
    // fails if it is moved or starts to show.
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("-");
        else
            texts << action->text() + (action->isVisible() ? QString() : QStringLiteral("(hidden)"));
    }
    return texts;
}

// The object names in menu order, without separators but with hidden items, so positions do not
// line up with those of items(). The file menu gives 13 texts, 4 of them separators, and 9 names.
QStringList names(const QMenu* menu)
{
    QStringList list;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            list << action->objectName();
    return list;
}

} // namespace

TEST(MainWindowLayout, WindowTitleSizeLimitsAndMenuBar)
{
    Form1World world;
    Form1& form = *world.form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tessela for Kestrel"));
    EXPECT_EQ(form.minimumSize(), QSize(535, 265));
    EXPECT_EQ(form.maximumSize(), QSize(1280, 1024));
    // Only the starting width is fixed here; the height is not compared.
    EXPECT_EQ(form.width(), 734);

    // The top-level menus are read as the actions of the menu bar. Their texts keep the ampersand,
    // so a changed access key fails as well as a changed word.
    QStringList menus;
    for (const QAction* action : form.mainMenu->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{"ファイル(&F)", "編集(&E)", "設定(&S)", "ヘルプ(&H)"}));
}

TEST(MainWindowLayout, MenusHoldTheirItemsInOrderWithoutShortcuts)
{
    Form1World world;
    Form1& form = *world.form;
    EXPECT_EQ(items(form.mnuFile), (QStringList{"WebKestrelを開く(&M)", "ファイルFAX送信(&F)", "FAX作成(&N)…", "-",
                                                "最新の情報に更新(&R)", "別の電話番号でログイン(&L)", "ログアウト(&O)",
                                                "-", "手動FAX送信(&S)", "-", "FAX印刷(&P)", "-", "閉じる(&C)"}));
    // The texts alone do not tell which action stands behind each one. The names in the same order
    // tie them together, so two actions that swap places fail even if their texts were swapped
    // back.
    EXPECT_EQ(names(form.mnuFile),
              (QStringList{"mnuF_Open", "mnuF_FaxSend", "mnuF_MakeFax", "mnuF_Update", "mnuF_AnotherLogin",
                           "mnuF_Logout", "mnuF_Send", "mnuF_Print", "mnuF_Close"}));
    EXPECT_EQ(items(form.mnuEdit), (QStringList{"コピー(&C)", "貼り付け(&P)", "-", "削除(&D)", "名前の変更(&R)(hidden)",
                                                "-", "開封済みにする(&K)", "未開封にする(&N)", "-", "全てを選択(&A)",
                                                "-", "フォルダ作成(&F)", "フォルダ名変更(&M)", "フォルダ削除(&E)"}));
    EXPECT_EQ(names(form.mnuEdit),
              (QStringList{"mnuE_Copy", "mnuE_Paste", "mnuE_Delete", "mnuE_FileName", "mnuE_Open", "mnuE_UnOpened",
                           "mnuE_SelAll", "mnuE_MakeFolder", "mnuE_RenameFolder", "mnuE_EraseFolder"}));
    EXPECT_EQ(items(form.mnuSet), (QStringList{"環境設定(&E)", "Ferrox設定(&F)"}));
    // The support item exists but is never shown.
    EXPECT_EQ(items(form.mnuHelp), (QStringList{"ヘルプ(&H)", "サポート(&S)(hidden)", "バージョン情報(&A)"}));

    // The ampersand letters in the texts are mnemonics and leave QAction::shortcut() empty, so
    // they do not disturb this check. Separators need no skipping, as they carry no shortcut
    // either.
    for (const QMenu* menu : {form.mnuFile, form.mnuEdit, form.mnuSet, form.mnuHelp})
        for (const QAction* action : menu->actions())
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
}

TEST(MainWindowLayout, ContextMenusAndTrayMenu)
{
    Form1World world;
    Form1& form = *world.form;
    EXPECT_EQ(items(form.EditCMenu),
              (QStringList{"FAX印刷(&P)", "-", "コピー(&C)", "貼り付け(&P)", "-", "削除(&D)", "名前の変更(&R)(hidden)",
                           "-", "開封済みにする(&K)", "未開封にする(&N)", "-", "電話帳に登録(&B)(hidden)"}));
    // Eight names stand against twelve entries above, four of which are separators. The two hidden
    // items are among the names.
    EXPECT_EQ(names(form.EditCMenu),
              (QStringList{"cmnuF_Print", "cmnuE_Copy", "cmnuE_Paste", "cmnuE_Del", "cmnuE_FileName", "cmnuE_Open",
                           "cmnuE_UnOpened", "cmnuE_PhoneBook"}));
    EXPECT_EQ(items(form.OrgFolderCMenu),
              (QStringList{"フォルダ作成(&F)", "名前の変更(&M)", "削除(&D)", "-", "貼り付け(&P)"}));
    EXPECT_EQ(names(form.OrgFolderCMenu),
              (QStringList{"cmnuE_OMake", "cmnuE_Rename", "cmnuE_DelFolder", "cmnuE_PasteOrg"}));
    EXPECT_EQ(items(form.TaskTrayCMenu), (QStringList{"ログアウト(&O)", "-", "ファイルFAX送信(&F)", "FAX作成(&N)…",
                                                      "WebKestrelを開く(&M)", "Tesselaを開く(&Q)", "-", "終了(&X)"}));
    // Compares pointers: the tray icon must use this very menu, not another with the same items.
    EXPECT_EQ(form.notifyIcon->contextMenu(), form.TaskTrayCMenu);
}

TEST(MainWindowLayout, ToolBarButtonsInOrderWithTheirTooltips)
{
    Form1World world;
    Form1& form = *world.form;
    QStringList tips;
    for (QAction* button : form.toolButtons)
        tips << button->toolTip();
    EXPECT_EQ(tips, (QStringList{"ログイン", "更新", "手動FAX送信", "ファイルFAX送信", "WebKestrelを開く", "ヘルプ"}));
    // The buttons are the tool bar's first six actions, in that order.
    const QList<QAction*> actions = form.toolBarMenu->actions();
    // Stops the test before actions[5] could reach past the end. The bar may hold further actions
    // after the six buttons, hence at least and not exactly.
    ASSERT_GE(actions.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(actions[i], form.toolButtons[static_cast<size_t>(i)]);
    EXPECT_EQ(form.lblTimeLimitCaption->text(), QStringLiteral("利用期限"));
    EXPECT_EQ(form.lblPointCaption->text(), QStringLiteral("サービスポイント"));
    // What the two value labels hold in a window where no login has taken place: dashes for the
    // date and a zero for the points.
    EXPECT_EQ(form.lblTimeLimit->text(), QStringLiteral("----/--/--"));
    EXPECT_EQ(form.lblPoint->text(), QStringLiteral("0"));
}

TEST(MainWindowLayout, MessageListColumns)
{
    Form1World world;
    const QTreeWidget* list = world.form->MailListLV;
    // Asserted, not just expected, because the loop below indexes all nine columns and the header
    // item.
    ASSERT_EQ(list->columnCount(), 9);
    const QStringList headers{"テキストワーク（コントロールが自動設定）",
                              "ファイルフルパス名(ローカル用)",
                              "",
                              "",
                              "",
                              "日時",
                              "電話番号",
                              "ファイル名",
                              "サイズ"};
    // Qt reports a size of 0 for a hidden header section, so the five leading zeros go with the
    // hidden columns 0 to 4 and say nothing about the width they would have if shown.
    const int widths[9] = {0, 0, 0, 0, 0, 139, 126, 133, 82};
    for (int column = 0; column < 9; ++column) {
        EXPECT_EQ(list->headerItem()->text(column), headers[column]) << column;
        // The date column is at least as wide, and wider where the font's bold date needs it.
        if (column == 5)
            EXPECT_GE(list->header()->sectionSize(column), widths[column]);
        else
            EXPECT_EQ(list->header()->sectionSize(column), widths[column]) << column;
        // True for columns 0 to 4 and false for 5 to 8, so the date column is the first one the
        // user sees.
        EXPECT_EQ(list->isColumnHidden(column), column < 5) << column;
    }
    // The mask drops the vertical part of the alignment, so only right alignment is demanded of
    // the size column.
    EXPECT_EQ(list->headerItem()->textAlignment(8) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list->allColumnsShowFocus());
}

TEST(MainWindowLayout, FolderPanelsHeadingsAndLabels)
{
    Form1World world;
    Form1& form = *world.form;
    EXPECT_EQ(form.lblServerFolder->text(), QStringLiteral("Kestrelセンターフォルダ"));
    EXPECT_EQ(form.lblLocalFolder->text(), QStringLiteral("Kestrelローカルフォルダ"));
    // The rows must stay grouped by panel and run from top to bottom, since the loop compares each
    // label only with the row before it.
    const struct
    {
        ClickableLabel* label;
        const char* text;
        QFrame* panel;
    } labels[] = {
        {form.lblMessage, "メッセージ", form.pnlServerFolder},     {form.lblMSRecvFax, "受信FAX", form.pnlServerFolder},
        {form.lblMSSendFax, "FAX送信履歴", form.pnlServerFolder},  {form.lblRecvFax, "受信FAX", form.pnlLocalFolder},
        {form.lblWaitSendFax, "送信待ちFAX", form.pnlLocalFolder}, {form.lblSendFax, "送信FAX", form.pnlLocalFolder},
    };
    // Positions are read only after the window is shown, as a Qt layout may not have placed its
    // children before that.
    form.show();
    // These start values are never compared: the first row differs from the null panel and skips
    // the position check. The same happens at the fourth row, where the panel changes, which is
    // needed because y() counts from the label's own parent.
    int previousY = -1;
    QFrame* previousPanel = nullptr;
    for (const auto& entry : labels) {
        EXPECT_EQ(entry.label->text(), QString::fromUtf8(entry.text));
        EXPECT_EQ(entry.label->parentWidget(), entry.panel);
        // Top to bottom within each panel.
        if (entry.panel == previousPanel) {
            EXPECT_GT(entry.label->y(), previousY) << entry.text;
        }
        previousPanel = entry.panel;
        previousY = entry.label->y();
    }
}

TEST(MainWindowLayout, TheCurrentFolderLabelTakesTheFocus)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    form.activateWindow();
    // Activation is granted by the window system some time after the request. Qt reports a focus
    // widget only for the active window, so without this wait the focus checks below could see
    // null.
    ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
    // As a login leaves the window: every region takes clicks.
    form.SetLoginControl(true, true, 0);
    // One folder from the local panel and one from the server panel, so the second round has to
    // carry the focus across panels.
    for (const auto& [folder, label] :
         {std::pair{SEL_FOLDER::SendFax, form.lblSendFax}, std::pair{SEL_FOLDER::MSMessage, form.lblMessage}}) {
        // The selection is set first because SetCursel() takes no argument; the label it marks
        // follows from this field.
        form.nSelFolder = folder;
        form.SetCursel();
        EXPECT_EQ(QApplication::focusWidget(), label);
        // The current folder is marked by a palette role and not by a fixed colour, so it follows
        // the desktop's theme.
        EXPECT_EQ(label->backgroundRole(), QPalette::Highlight);
    }
}

TEST(MainWindowLayout, StatusBarPanelsAndProcessingPanel)
{
    Form1World world;
    Form1& form = *world.form;
    const int widths[4] = {446, 95, 115, 80};
    for (size_t i = 0; i < 4; ++i) {
        // The limit is compared and not the present width, which depends on how the status bar
        // shares out its space.
        EXPECT_EQ(form.statusBarPanels[i]->maximumWidth(), widths[i]) << i;
        EXPECT_EQ(form.statusBarPanels[i]->parentWidget(), form.statusBar1);
    }
    // Asks whether the panel would show if the window did. Plain isVisible() is false for any
    // child of a window that is not shown, so it would pass here whatever the panel's own state.
    EXPECT_FALSE(form.pnlProcessing->isVisibleTo(&form));
    // Only the wording is looked for, so markup around it does not matter.
    EXPECT_TRUE(form.lklEnd->text().contains(QStringLiteral("中断はココをクリック")));
    // The link sits inside the message label.
    EXPECT_EQ(form.lklEnd->parentWidget(), form.lblMsg);
}

TEST(MainWindowLayout, TrayTooltipsAndImages)
{
    Form1World world;
    Form1& form = *world.form;
    // The state icon starts out with the same tooltip as notifyIcon1, the logged-out one. Icons 2
    // and 3 share their tooltip, so only the picture tells those two apart.
    EXPECT_EQ(form.notifyIcon->toolTip(), QStringLiteral("Kestrel(ﾛｸﾞｱｳﾄ)"));
    EXPECT_EQ(form.notifyIcon1->toolTip(), QStringLiteral("Kestrel(ﾛｸﾞｱｳﾄ)"));
    EXPECT_EQ(form.notifyIcon2->toolTip(), QStringLiteral("Kestrel(ｵﾝﾗｲﾝ)"));
    EXPECT_EQ(form.notifyIcon3->toolTip(), QStringLiteral("Kestrel(ｵﾝﾗｲﾝ)"));
    EXPECT_EQ(form.notifyIcon4->toolTip(), QStringLiteral("Kestrel(ｵﾌﾗｲﾝ)"));
    // Four different pictures; only the state icon is shown.
    const QImage images[4] = {
        form.notifyIcon1->icon().pixmap(16).toImage(), form.notifyIcon2->icon().pixmap(16).toImage(),
        form.notifyIcon3->icon().pixmap(16).toImage(), form.notifyIcon4->icon().pixmap(16).toImage()};
    // Compares the six distinct pairs by their pixels. Two icons that failed to load would both
    // give null images, which are equal, and so fail here.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(images[a], images[b]) << a << " " << b;
    // The state icon shows once the program's events run, and only it takes a place in the desktop's tray.
    EXPECT_FALSE(form.notifyIcon->isVisible());
    // No real tray icon exists yet: notifyIcon and its siblings are not QSystemTrayIcon children
    // themselves, and the one that is gets created only when events run.
    EXPECT_TRUE(form.findChildren<QSystemTrayIcon*>().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.notifyIcon->isVisible());
    EXPECT_FALSE(form.notifyIcon1->isVisible());
    EXPECT_FALSE(form.notifyIcon4->isVisible());
    const QList<QSystemTrayIcon*> placed = form.findChildren<QSystemTrayIcon*>();
    // Exactly one real icon among all descendants of the window also covers notifyIcon2 and
    // notifyIcon3, which are not checked one by one. It must hold before front() is used.
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed.front(), form.notifyIcon->placed());
    EXPECT_TRUE(placed.front()->isVisible());
    // The menu and tooltip were set before the real icon existed, so these checks show that they
    // were carried over to it.
    EXPECT_EQ(placed.front()->contextMenu(), form.TaskTrayCMenu);
    EXPECT_EQ(placed.front()->toolTip(), QStringLiteral("Kestrel(ﾛｸﾞｱｳﾄ)"));
}
