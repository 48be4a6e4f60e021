// The send window (FAX作成) and the phone book as the main window opens them: its commands, files dropped on the
// window, and what it lends the window (the account's folders, the send history, the progress window, the viewer).
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "dialogs/PaletteIcon.h"
#include "foundation/CommonFuncCls.h"
#include "local_folders/LocalFolderLayout.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/OnDemandFaxMaking.h"
#include "platform/OnDemandFaxViewer.h"
#include "platform/PrintJobs.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QToolBar>

namespace KestrelApp {

namespace {

// A sheet with a pencil: the tool-bar picture of the send window, drawn like the bar's other pictures.
QIcon makeFaxIcon()
{
    return paletteIcon(48, [](QPainter& painter, const QPalette& palette) {
        painter.setPen(QPen(standingOut(QColor(60, 60, 60), palette), 2));
        painter.setBrush(Qt::white);
        painter.drawRect(8, 4, 26, 36);
        painter.setPen(QPen(QColor(120, 120, 120), 2));
        for (int y = 12; y <= 30; y += 6)
            painter.drawLine(13, y, 29, y);
        painter.setPen(QPen(standingOut(QColor(30, 90, 180), palette), 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(26, 42, 42, 22);
        painter.setPen(QPen(QColor(230, 160, 40), 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(40, 24, 43, 20);
    });
}

QStringList droppedFiles(const QMimeData* mime)
{
    QStringList files;
    if (mime && mime->hasUrls()) {
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile())
                files.append(url.toLocalFile());
        }
    }
    return files;
}

// The action that follows `after` in the list, so a new one goes in right behind it.
QAction* following(const QList<QAction*>& actions, QAction* after)
{
    const qsizetype index = actions.indexOf(after);
    return index >= 0 && index + 1 < actions.size() ? actions[index + 1] : nullptr;
}

} // namespace

void Form1::BuildFaxMakingCommands()
{
    // After the file-fax item; its access key is one no other item of the menu has.
    mnuF_MakeFax = new QAction(QStringLiteral("FAX作成(&N)…"), mnuFile);
    mnuF_MakeFax->setObjectName(QStringLiteral("mnuF_MakeFax"));
    mnuFile->insertAction(following(mnuFile->actions(), mnuF_FaxSend), mnuF_MakeFax);
    connect(mnuF_MakeFax, &QAction::triggered, this, &Form1::mnuF_MakeFax_Click);

    // Behind the last button, so every other button keeps its place.
    toolMakeFax = new QAction(makeFaxIcon(), QStringLiteral("FAX作成"), toolBarMenu);
    toolMakeFax->setObjectName(QStringLiteral("toolMakeFax"));
    toolMakeFax->setToolTip(QStringLiteral("FAX作成"));
    toolBarMenu->insertAction(following(toolBarMenu->actions(), toolHelp), toolMakeFax);
    connect(toolMakeFax, &QAction::triggered, this, &Form1::mnuF_MakeFax_Click);

    TaskTrayMakeFax = new QAction(QStringLiteral("FAX作成(&N)…"), TaskTrayCMenu);
    TaskTrayMakeFax->setObjectName(QStringLiteral("TaskTrayMakeFax"));
    TaskTrayCMenu->insertAction(following(TaskTrayCMenu->actions(), TaskTrayFaxSendReserveMnuItm), TaskTrayMakeFax);
    connect(TaskTrayMakeFax, &QAction::triggered, this, &Form1::mnuF_MakeFax_Click);

    // On a row of the send history: its number and name into the phone book.
    cmnuE_PhoneBook = new QAction(QStringLiteral("電話帳に登録(&B)"), EditCMenu);
    cmnuE_PhoneBook->setObjectName(QStringLiteral("cmnuE_PhoneBook"));
    QAction* separator = EditCMenu->addSeparator();
    separator->setObjectName(QStringLiteral("cmnuE_PhoneBookSeparator"));
    separator->setVisible(false);
    EditCMenu->addAction(cmnuE_PhoneBook);
    cmnuE_PhoneBook->setVisible(false);
    connect(cmnuE_PhoneBook, &QAction::triggered, this, &Form1::cmnuE_PhoneBook_Click);
    connect(EditCMenu, &QMenu::aboutToShow, this, [this] {
        const bool history = blnIsLogIn && nSelFolder == SEL_FOLDER::MSSendFax;
        cmnuE_PhoneBook->setVisible(history);
        for (QAction* action : EditCMenu->actions()) {
            if (action->objectName() == QLatin1String("cmnuE_PhoneBookSeparator"))
                action->setVisible(history);
        }
        cmnuE_PhoneBook->setEnabled(history && SelectedMailRows().size() == 1);
    });

    setAcceptDrops(true);
}

void Form1::cmnuE_PhoneBook_Click()
{
    if (!g_bCMenuClickEnabled || nSelFolder != SEL_FOLDER::MSSendFax)
        return;
    Form1Log::Start("cmnuE_PhoneBook_Click");
    // The row by its id, not its place: the list may have been refreshed since the menu opened.
    const QString id = GetSend_detail_idFromListView(MailListLV);
    for (qint32 i = 0; i < httpCov.nSendListCnt && i < MaxDataListCount; ++i) {
        const stDataList& sent = httpCov.stSendList[size_t(i)];
        if (!id.isEmpty() && QString::number(sent.nSend_detail_id) == id) {
            ShowPhoneBook(Platform::fromCp932(QByteArray(sent.szTelNumber)),
                          Platform::fromCp932(QByteArray(sent.szDisplayName)));
            break;
        }
    }
    Form1Log::End("cmnuE_PhoneBook_Click");
}

void Form1::mnuF_MakeFax_Click()
{
    // Like the other commands, nothing while an operation holds the busy gate.
    if (!g_bCMenuClickEnabled)
        return;
    Form1Log::Start("mnuF_MakeFax_Click");
    ShowFaxMaking({});
    Form1Log::End("mnuF_MakeFax_Click");
}

Platform::FaxMakingHost Form1::FaxMakingHostForAccount()
{
    Platform::FaxMakingHost host;
    host.waitingFolder = GetWaitSendFaxFolder();
    host.workFolder = GetWorkFolder();
    host.accountFolder = LocalFolderLayout::AccountFolder(xmlData, pstrMsgTelNo);
    host.ownNumber = pstrMsgTelNo;
    for (qint32 i = 0; i < httpCov.nSendListCnt && i < MaxDataListCount; ++i) {
        const stDataList& sent = httpCov.stSendList[size_t(i)];
        const QString number = Platform::fromCp932(QByteArray(sent.szTelNumber));
        if (!number.isEmpty())
            host.history.append({number, Platform::fromCp932(QByteArray(sent.szDisplayName))});
    }
    const QPointer<Form1> self(this);
    const QString account = pstrMsgTelNo;
    // The window may outlive a logout: what it reports counts only for the account it was opened for.
    const auto current = [self, account] { return self && self->blnIsLogIn && self->pstrMsgTelNo == account; };
    host.progress = [self, current](int state) {
        if (current())
            self->UpdateFaxSendProgressFrm(state, QString(), QString());
    };
    host.queued = [self, current](const QString& path) {
        if (!current())
            return;
        CommonFuncCls().OutPutLog(self->pstrMsgTelNo, Form1Log::Name("ShowFaxMaking"),
                                  QStringLiteral("送信待ちFAXを作成しました：") + QFileInfo(path).fileName(), false);
        self->HandleUserKestrel(2);
    };
    host.preview = [self](const QString& path) {
        Platform::FaxViewerHost viewer;
        viewer.workFolder = self ? self->GetWorkFolder() : QString();
        if (!Platform::OnDemandFaxViewer::instance().show(path, viewer))
            Platform::MessageBox::ask(QStringLiteral("プレビューを表示できません。"), QStringLiteral("Tessela"),
                                      Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
    };
    // The printer's jobs are the user's, whichever account sends them.
    host.letGo = [](const QStringList& documents) {
        QString error;
        const Platform::OpenedFolder folder = Platform::PrintJobs::openFolder(QDir::homePath(), &error);
        if (folder.isOpen())
            Platform::PrintJobs::letGo(folder, documents);
    };
    return host;
}

bool Form1::ShowFaxMaking(const QStringList& files, bool kept)
{
    if (!blnIsLogIn) {
        Platform::MessageBox::ask(this, QStringLiteral("FAXを作成するにはログインして下さい。"),
                                  QStringLiteral("Tessela"), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
        return false;
    }
    if (!Platform::OnDemandFaxMaking::instance().showSendWindow(FaxMakingHostForAccount(), files, kept)) {
        Platform::MessageBox::ask(this, QStringLiteral("FAX作成の部品を読み込めないため、FAXを作成できません。"),
                                  QStringLiteral("Tessela"), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
        return false;
    }
    return true;
}

bool Form1::ShowPhoneBook(const QString& number, const QString& name)
{
    if (!blnIsLogIn)
        return false;
    return Platform::OnDemandFaxMaking::instance().showPhoneBook(FaxMakingHostForAccount(), {number, name});
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    if (g_bCMenuClickEnabled)
        ShowFaxMaking(files);
}

} // namespace KestrelApp
