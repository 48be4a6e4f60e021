#pragma once

#include "platform/OpenedFolder.h"

#include <QString>

namespace KestrelApp {

class XmlCls;

// Where the client keeps a subscriber's files. The base folders come from the settings; the names inside them
// are fixed, and the adapter and the automatic download rely on them.
namespace LocalFolderLayout {

// The text of the tree's root node, which stands for the account folder.
inline const QString RootNodeText = QStringLiteral("オリジナル保存フォルダ");
inline const QString BackupFolderName = QStringLiteral("【自動削除バックアップ】");
inline const QString BackupRecvFaxFolderName = QStringLiteral("受信FAX");
inline const QString AdapterTempFolderName = QStringLiteral("temp_adapter");
inline const QString WorkFolderName = QStringLiteral("TesselaTemp");

// The automatic-download folders below "<base>/<telephone number>".
enum class MirrorKind { RecvFax, SendResult, Message };

// data folder + "/" + user + sub; sub is empty or begins with "/". Plain concatenation, as every caller expects.
QString MakeFolderPass(const XmlCls& settings, const QString& user, const QString& sub);
// The account folder: the data folder + "/" + the telephone number.
QString AccountFolder(const XmlCls& settings, const QString& telNo);
// account folder + "/【自動削除バックアップ】/受信FAX"
QString BackupRecvFaxFolder(const XmlCls& settings, const QString& telNo);
// The backup folder of received faxes, made when missing; each of its two folders this user's alone (one of
// another user, or a link, is refused with the reason in error).
Platform::OpenedFolder OpenBackupRecvFaxFolder(const XmlCls& settings, const QString& telNo, QString& error);
// send folder + "/temp_adapter/" + telephone number, with no second "/" when the send folder ends with one.
QString WaitingFaxFolder(const XmlCls& settings, const QString& telNo);
// automatic-download base + "/" + telephone number + "/rfax", "/sfax" or "/message".
QString MirrorFolder(const XmlCls& settings, const QString& telNo, MirrorKind kind);
// The work folder for downloads to open, copy or print: "TesselaTemp/" in a folder of the program inside the
// user's cache folder, where the desktop's viewers can open its files. Only the path; nothing is created.
QString WorkFolder();
// Opens the work folder, made when missing: every folder from the root down to the user's cache folder must
// belong to this user or root and be writable by nobody else unless sticky; the program's folder in it and the
// work folder must be folders of this user alone (mode 0700, never a link). Closed, with the reason, otherwise.
Platform::OpenedFolder OpenWorkFolder(QString& error);
// The same, for callers that need only to know.
bool MakeWorkFolder(QString& error);
// Removes the work folder with its contents through the folders opened as above: a link or a folder of someone
// else in its place, or an untrusted folder on the way, is left as it is (false, with the reason). No work
// folder is no failure.
bool RemoveWorkFolder(QString& error);

// The last "/"-element of a path.
QString GetLastNameFromFullPass(const QString& path);
// Every element but the last, each followed by "/"; empty elements are dropped. A leading "/" (the root of
// every absolute path here) is kept.
QString GetLastPathFromFullPass(const QString& path);
// A tree path ("root/a/b") without its first element ("a/b").
QString DelFirstPassFromTvPass(const QString& treePath);

} // namespace LocalFolderLayout
} // namespace KestrelApp
