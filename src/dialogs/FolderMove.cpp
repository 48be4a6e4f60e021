#include "dialogs/FolderMove.h"

#include "foundation/SysMsgCls.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>

namespace KestrelApp::FolderMove {

namespace {

QString reason(int error, const QString& path)
{
    return SysMsgCls::SystemErrorText(error) + QStringLiteral(" : '") + path + QLatin1Char('\'');
}

bool sameBytes(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    constexpr qint64 kPiece = 1 << 16;
    while (!a.atEnd()) {
        const QByteArray pa = a.read(kPiece);
        if (pa != b.read(pa.size()))
            return false;
    }
    return b.atEnd();
}

// Copies the tree below from into to (which exists), then compares it: every folder and file, byte for byte.
// Links are copied as links, never followed out of the tree.
bool copyTree(const QString& from, const QString& to, QString& error)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + source.mid(from.size());
        if (info.isSymLink()) {
            if (!QFile::link(info.symLinkTarget(), target)) {
                error = reason(EIO, target);
                return false;
            }
        } else if (info.isDir()) {
            if (!QDir().mkpath(target)) {
                error = reason(errno ? errno : EIO, target);
                return false;
            }
        } else {
            QFile file(source);
            if (!file.copy(target)) {
                error = file.errorString() + QStringLiteral(" : '") + target + QLatin1Char('\'');
                return false;
            }
            if (!sameBytes(source, target)) {
                error =
                    QStringLiteral("コピーしたファイルが元のファイルと一致しません。 : '") + target + QLatin1Char('\'');
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool RemoveFolder(const QString& folder, QString& error)
{
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link is removed as a link: what it points to is not ours to delete.
    if (info.isSymLink() ? QFile::remove(folder) : QDir(folder).removeRecursively())
        return true;
    error = reason(errno ? errno : EIO, folder);
    return false;
}

bool CopyVerifyRemove(const QString& from, const QString& to, QString& error)
{
    const QFileInfo target(to);
    const QString staging = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".") +
                            QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".part");
    QString ignored;
    if (!QDir().mkpath(staging)) {
        error = reason(errno ? errno : EIO, staging);
        return false;
    }
    if (!copyTree(from, staging, error)) {
        RemoveFolder(staging, ignored);
        return false;
    }
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(to).constData()) != 0) {
        error = reason(errno, to);
        RemoveFolder(staging, ignored);
        return false;
    }
    // The copy is in place and complete: only now does the source go. A source that cannot be removed entirely
    // leaves two copies, never none.
    if (!RemoveFolder(from, error))
        return false;
    return true;
}

bool MoveFolder(const QString& from, const QString& to, QString& error)
{
    const QFileInfo target(to);
    if (!QDir().mkpath(target.absolutePath())) {
        error = reason(errno ? errno : EIO, target.absolutePath());
        return false;
    }
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        error = reason(errno, from);
        return false;
    }
    return CopyVerifyRemove(from, to, error);
}

} // namespace KestrelApp::FolderMove
