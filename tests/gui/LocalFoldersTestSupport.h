#pragma once

// A main window logged in (without a service) as far as the local folders need it, and helpers to answer the
// modal dialogs its commands open.

#include "Form1TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "local_folders/NameDialogBase.h"

namespace TesselaTest {

struct LocalWorld : Form1World
{
    const QString tel = QStringLiteral("0312345678");
    QString base;

    LocalWorld()
    {
        base = env.home() + QStringLiteral("/Documents/My Tessela");
        KestrelApp::Form1& f = *form;
        f.xmlData.pstrFaxSendDataFolderName = base + QStringLiteral("/data");
        f.xmlData.pstrFaxSendSendWorkFolderName = base + QStringLiteral("/send");
        f.xmlData.pstrFaxSendRecvWorkFolderName = base + QStringLiteral("/recv");
        f.xmlData.pstrAutoDownloadFolderName = base + QStringLiteral("/AutoDownload");
        // The first activation (login, adapter) is not part of these tests.
        KestrelApp::g_bFirstLoad = false;
    }

    QString account() const { return base + QStringLiteral("/data/") + tel; }
    QString recv() const { return base + QStringLiteral("/recv"); }
    QString send() const { return base + QStringLiteral("/send"); }

    // Logged in and online: the account's folders made, the controls enabled and the tree built.
    void logIn()
    {
        KestrelApp::Form1& f = *form;
        f.pstrMsgTelNo = tel;
        f.blnIsLogIn = true;
        f.blnIsOnline = true;
        f.CreateLocalFolder();
        f.show();
        QCoreApplication::processEvents();
        f.SetLoginControl(true, true, 1);
        f.ResetFolderTV();
    }

    QTreeWidgetItem* node(const QString& name) const
    {
        const QList<QTreeWidgetItem*> found =
            form->LocalFolderTV->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    QTreeWidgetItem* root() const { return form->LocalFolderTV->topLevelItem(0); }

    QStringList childTexts(const QTreeWidgetItem* parent) const
    {
        QStringList texts;
        for (int i = 0; parent && i < parent->childCount(); ++i)
            texts << parent->child(i)->text(0);
        return texts;
    }

    // Column 7 (the file name) of every row, sorted.
    QStringList listedNames() const
    {
        QStringList names;
        for (int i = 0; i < form->MailListLV->topLevelItemCount(); ++i)
            names << form->MailListLV->topLevelItem(i)->text(7);
        names.sort();
        return names;
    }

    QTreeWidgetItem* row(const QString& fileName) const
    {
        for (int i = 0; i < form->MailListLV->topLevelItemCount(); ++i) {
            if (form->MailListLV->topLevelItem(i)->text(7) == fileName)
                return form->MailListLV->topLevelItem(i);
        }
        return nullptr;
    }

    void select(const QStringList& fileNames) const
    {
        form->MailListLV->clearSelection();
        for (const QString& name : fileNames) {
            if (QTreeWidgetItem* r = row(name))
                r->setSelected(true);
        }
    }
};

// When the next name dialog opens: types the text and presses OK; a dialog that refused the name is cancelled.
// opened receives whether a dialog came up at all, and shownText the text it opened with.
inline void answerNameDialog(const QString& typed, bool* opened = nullptr, QString* shownText = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<KestrelApp::NameDialogBase*>(QApplication::activeModalWidget());
        if (opened)
            *opened = dialog != nullptr;
        if (!dialog)
            return;
        if (shownText)
            *shownText = dialog->txtName->text();
        dialog->txtName->setText(typed);
        dialog->btnOK->click();
        if (dialog->isVisible())
            dialog->btnCancel->click();
    });
}

} // namespace TesselaTest
