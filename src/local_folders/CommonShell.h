#pragma once

#include <QString>
#include <QStringList>

namespace KestrelApp::CommonShell {

// The desktop's recycle bin. Here it is the freedesktop trash: the user confirms in a question shaped like the
// shell's, titled "メールの削除", and every item is then moved into the trash, from where it can be restored.
class Shell
{
public:
    // The progress title of the deletion, also the question's caption.
    static QString Title() { return QStringLiteral("メールの削除"); }

    // Asks once for all items and moves each existing one into the trash. Answers false when the user declined
    // or an item could not be moved (each such item is logged and named in an error box; the others are
    // moved). The moves run off the window's thread while its events are handled, so callers keep their busy
    // gate closed around the call. telNo is for the log.
    static bool MoveTrashBox(const QStringList& paths, const QString& telNo = QString());

    // The question shown for these items.
    static QString ConfirmText(const QStringList& paths);
};

} // namespace KestrelApp::CommonShell
