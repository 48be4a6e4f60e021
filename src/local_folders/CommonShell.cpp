/*
 * Moves files and folders to the trash after asking the user. Paths that no longer exist are
 * dropped first, so the question and its count cover only what can really be moved.
 */
#include "local_folders/CommonShell.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/SysMsgCls.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QFileInfo>

namespace KestrelApp::CommonShell {

// One path is asked about by name, several by their number. The caller never passes an empty list.
QString Shell::ConfirmText(const QStringList& paths)
{
    if (paths.size() == 1) {
        const QFileInfo info(paths.front());
        const QString what = info.isDir() ? QStringLiteral("このフォルダ") : QStringLiteral("このファイル");
        return what + QStringLiteral("をごみ箱に移動しますか?\n\n") + info.fileName();
    }
    return QStringLiteral("これらの %1 個の項目をごみ箱に移動しますか?").arg(paths.size());
}

bool Shell::MoveTrashBox(const QStringList& paths, const QString& telNo)
{
    QStringList present;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // exists() follows a link and is false when its target is gone; the second test keeps such
        // a link in the list.
        if (info.exists() || info.isSymLink())
            present << path;
    }
    // Nothing left to move counts as success, and no question is asked.
    if (present.isEmpty())
        return true;
    const auto answer = Platform::MessageBox::ask(ConfirmText(present), Title(), Platform::MsgIcon::Warning,
                                                  Platform::MsgButtons::YesNo, Platform::MsgResult::Yes);
    if (answer != Platform::MsgResult::Yes)
        return false;

    // One failure does not stop the rest. False can therefore also mean that some items have
    // already been moved.
    QStringList failed;
    for (const QString& path : present) {
        QFile item(path);
        if (!item.moveToTrash()) {
            CommonFuncCls().OutPutLog(telNo, QStringLiteral("CommonShell.Shell::MoveTrashBox"),
                                      path + QStringLiteral(": ") + item.errorString(), false);
            failed << path;
        }
    }
    if (failed.isEmpty())
        return true;
    SysMsgCls().LocalMsaage(QStringLiteral("ごみ箱に移動できませんでした。\n") + failed.join(QLatin1Char('\n')));
    return false;
}

} // namespace KestrelApp::CommonShell
