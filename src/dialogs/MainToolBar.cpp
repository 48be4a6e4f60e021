/*
 * Builds the main window's tool bar and carries out the clicks on it. BuildToolBar creates six
 * actions, keeps them in toolButtons and routes the bar's actionTriggered signal to
 * toolBarMenu_ButtonClick, which looks the clicked action up in that list and switches on its
 * position. The order of the list is therefore the agreement between the two methods. A panel at
 * the right end holds two captioned values that start with placeholder text.
 */
#include "app/Form1.h"
#include "dialogs/FontScale.h"
#include "dialogs/MainWindowImages.h"
#include "foundation/CommonFuncCls.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QToolBar>

#include <algorithm>
#include <exception>

namespace KestrelApp {

namespace {

// The label is parented at once, so the parent deletes it. Its minimum width is worked out from
// its own font, so the label has to exist before that call.
QLabel* valueLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    label->setMinimumWidth(scaled(84, fontScale(label->font())));
    label->setContentsMargins(2, 0, 4, 0);
    return label;
}

} // namespace

void Form1::BuildToolBar()
{
    toolBarMenu = addToolBar(QStringLiteral("toolBarMenu"));
    toolBarMenu->setObjectName(QStringLiteral("toolBarMenu"));
    toolBarMenu->setMovable(false);
    toolBarMenu->setFloatable(false);
    toolBarMenu->setIconSize(QSize(24, 24));
    toolBarMenu->setContextMenuPolicy(Qt::PreventContextMenu);

    // Text and tip start out equal; the object name is a fixed ASCII string that does not change
    // when the tip does.
    const auto button = [this](const QIcon& icon, const QString& tip, const char* name) {
        QAction* action = toolBarMenu->addAction(icon, tip);
        action->setToolTip(tip);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    toolLogin = button(MainWindowImages::toolLogin(), QStringLiteral("ログイン"), "toolLogin");
    toolUpdate = button(MainWindowImages::toolUpdate(), QStringLiteral("更新"), "toolUpdate");
    toolWaitFax = button(MainWindowImages::toolWaitFax(), QStringLiteral("手動FAX送信"), "toolWaitFax");
    toolSendFax = button(MainWindowImages::toolSendFax(), QStringLiteral("ファイルFAX送信"), "toolSendFax");
    toolMsgOpen = button(MainWindowImages::toolMsgOpen(), QStringLiteral("WebKestrelを開く"), "toolMsgOpen");
    toolHelp = button(MainWindowImages::toolHelp(), QStringLiteral("ヘルプ"), "toolHelp");
    // Positions here are the case numbers in toolBarMenu_ButtonClick, so a button added or moved
    // needs its case changed too.
    toolButtons = {toolLogin, toolUpdate, toolWaitFax, toolSendFax, toolMsgOpen, toolHelp};
    // The login button's tip says what it does now ("ログアウト" while logged in); a screen reader reads its text.
    connect(toolLogin, &QAction::changed, this, [this] {
        // setText emits changed again and re-enters this handler; by then both strings are equal,
        // so the comparison ends the recursion.
        if (toolLogin->text() != toolLogin->toolTip())
            toolLogin->setText(toolLogin->toolTip());
    });
    // One connection serves all the actions; the slot tells them apart by pointer.
    connect(toolBarMenu, &QToolBar::actionTriggered, this, &Form1::toolBarMenu_ButtonClick);

    // The account information sits at the right end of the tool bar row and stays there when the window grows.
    auto* spacer = new QWidget(toolBarMenu);
    // The expanding policy takes up the spare width, which pushes the panel added next to the
    // right edge.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBarMenu->addWidget(spacer);

    panelInfo = new QFrame(toolBarMenu);
    panelInfo->setObjectName(QStringLiteral("panelInfo"));
    auto* grid = new QGridLayout(panelInfo);
    grid->setContentsMargins(2, 0, 4, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    lblTimeLimitCaption = new QLabel(QStringLiteral("利用期限"), panelInfo);
    lblTimeLimit = valueLabel(panelInfo, QStringLiteral("----/--/--"));
    lblTimeLimit->setObjectName(QStringLiteral("lblTimeLimit"));
    lblPointCaption = new QLabel(QStringLiteral("サービスポイント"), panelInfo);
    lblPoint = valueLabel(panelInfo, QStringLiteral("0"));
    lblPoint->setObjectName(QStringLiteral("lblPoint"));
    grid->addWidget(lblTimeLimitCaption, 0, 0);
    grid->addWidget(lblTimeLimit, 0, 1);
    grid->addWidget(lblPointCaption, 1, 0);
    grid->addWidget(lblPoint, 1, 1);
    toolBarMenu->addWidget(panelInfo);
}

void Form1::toolBarMenu_ButtonClick(QAction* button)
{
    // Declared outside the try block so that the handler at the end can still log with it.
    const CommonFuncCls f;
    // Like the menus, the tool bar does nothing while an operation holds the busy gate.
    if (!g_bCMenuClickEnabled)
        return;
    try {
        // The match is by pointer; an action that is not in the list is ignored.
        const auto found = std::find(toolButtons.begin(), toolButtons.end(), button);
        if (found == toolButtons.end())
            return;
        // The distance from the start picks the case: toolWaitFax is at position 2, so it runs
        // mnuF_Send_Click.
        switch (found - toolButtons.begin()) {
        case 0:
            // One button serves both directions, and the login state at the moment of the click
            // decides which.
            if (blnIsLogIn)
                mnuF_Logout_Click();
            else
                LoginRepeat();
            break;
        case 1:
            // If the update throws, the End entry is not written and the handler's entry follows
            // Start instead.
            f.OutPutLog(QString(), QStringLiteral("手動更新"), QStringLiteral("▽Start"), true);
            UpdateServerFolderInfo(1);
            f.OutPutLog(QString(), QStringLiteral("手動更新"), QStringLiteral("▲End"), true);
            break;
        case 2:
            mnuF_Send_Click();
            break;
        case 3:
            OpenFileFaxSend();
            break;
        case 4:
            OpenWebMail(0);
            break;
        case 5:
            mnuH_Help_Click();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        // The exception is logged and stops here, as Qt does not support exceptions passing out of
        // a slot through its signal delivery.
        f.OutPutLog(pstrMsgTelNo, QStringLiteral("KestrelApp::Form1::toolBarMenu_ButtonClick"),
                    QString::fromLocal8Bit(e.what()), false);
    }
}

} // namespace KestrelApp
