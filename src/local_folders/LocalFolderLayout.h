#pragma once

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
// send folder + "/temp_adapter/" + telephone number, with no second "/" when the send folder ends with one.
QString WaitingFaxFolder(const XmlCls& settings, const QString& telNo);
// automatic-download base + "/" + telephone number + "/rfax", "/sfax" or "/message".
QString MirrorFolder(const XmlCls& settings, const QString& telNo, MirrorKind kind);
// The work folder for downloads to open, copy or print: "TesselaTemp/" in a folder of the program inside the
// user's cache folder, where the desktop's viewers can open its files. Only the path; nothing is created.
QString WorkFolder();
// Makes sure the work folder and its parent are folders of this user alone (mode 0700, never through a link).
// False, with the reason, when one of them belongs to someone else or cannot be made.
bool MakeWorkFolder(QString& error);

// The last "/"-element of a path.
QString GetLastNameFromFullPass(const QString& path);
// Every element but the last, each followed by "/"; empty elements are dropped. A leading "/" (the root of
// every absolute path here) is kept.
QString GetLastPathFromFullPass(const QString& path);
// A tree path ("root/a/b") without its first element ("a/b").
QString DelFirstPassFromTvPass(const QString& treePath);

} // namespace LocalFolderLayout
} // namespace KestrelApp
