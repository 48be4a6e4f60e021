#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace KestrelApp::FileListClipboard {

// The desktop's file list: "text/uri-list" for every program, and "x-special/gnome-copied-files" ("copy" and the
// addresses) so file managers paste the files rather than their names.
inline const QString GnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
// The text select-all leaves on the clipboard.
inline const QString AllSelectedText = QStringLiteral("ALLSEL");

// A new mime object holding the files as a copied file list (the caller hands it to the clipboard).
QMimeData* MakeFileList(const QStringList& paths);
// The local files of a file list on the clipboard, in order; empty when it holds no file list.
QStringList FileList(const QMimeData* data);
bool HoldsFileList(const QMimeData* data);

// The desktop clipboard.
void SetFileList(const QStringList& paths);
QStringList ClipboardFileList();
bool ClipboardHoldsFileList();
void SetText(const QString& text);

} // namespace KestrelApp::FileListClipboard
