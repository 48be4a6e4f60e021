/*
 * Judges the text typed into a name dialog and returns a verdict, the trimmed name and, for a
 * refusal, the message to show. Both checks run their tests in a fixed order and return at the
 * first one that decides, so later tests can rely on earlier ones. The disk is only queried;
 * creating or renaming is left to the caller.
 */
#include "local_folders/NameRules.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace KestrelApp::NameRules {

namespace {

bool holdsAny(const QString& name, const QString& characters)
{
    for (const QChar c : characters) {
        if (name.contains(c))
            return true;
    }
    return false;
}

Check refuse(const QString& name, const QString& message)
{
    return Check{Verdict::Refuse, name, message};
}

} // namespace

QString ListCharacters(const QString& characters)
{
    QStringList parts;
    for (const QChar c : characters)
        parts << QString(c);
    return parts.join(QLatin1Char(' '));
}

bool IsSameFile(const QString& first, const QString& second)
{
    struct stat a
    {
    };
    struct stat b
    {
    };
    // stat follows symbolic links, so a link and its target count as one file. When either path
    // cannot be read the answer is false, which CheckFileName takes as two different files.
    if (::stat(QFile::encodeName(first).constData(), &a) != 0 || ::stat(QFile::encodeName(second).constData(), &b) != 0)
        return false;
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Check CheckFolderName(const QString& typed, const QString& initialName, const QString& parentFolder)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return refuse(name, QStringLiteral("ﾌｫﾙﾀﾞ名を入力して下さい。"));
    if (holdsAny(name, FolderForbidden))
        return refuse(name, QStringLiteral("ﾌｫﾙﾀﾞ名には次の文字は使えません。\n") + ListCharacters(FolderForbidden));
    // The untrimmed text: a name typed after a blank passes, as it always has.
    if (typed.startsWith(QLatin1Char('.')))
        return refuse(name, QStringLiteral("ﾌｫﾙﾀﾞ名の先頭に\".\"(ﾋﾟﾘｵﾄﾞ)は使えません。"));
    // Letter case is ignored here, unlike in CheckFileName: "docs" typed over "Docs" counts as
    // unchanged.
    if (name.compare(initialName, Qt::CaseInsensitive) == 0)
        return Check{Verdict::Unchanged, name, QString()};
    if (!parentFolder.isEmpty() && QFileInfo(parentFolder + QLatin1Char('/') + name).isDir())
        return refuse(name, QStringLiteral("入力したﾌｫﾙﾀﾞ名は既に存在します。"));
    return Check{Verdict::Accept, name, QString()};
}

Check CheckFileName(const QString& typed, const QString& oldPath, QString& newPath)
{
    const QString name = typed.trimmed();
    // For "/a/b.tif" and the typed name "c.tif", slash is 2, oldName "b.tif" and newPath
    // "/a/c.tif". Without a slash the index is -1, so the whole path is the name. newPath is
    // filled even when the name is then refused.
    const qsizetype slash = oldPath.lastIndexOf(QLatin1Char('/'));
    const QString oldName = oldPath.mid(slash + 1);
    newPath = oldPath.left(slash + 1) + name;
    if (name.isEmpty())
        return refuse(name, QStringLiteral("新しいファイル名を入力して下さい。"));
    // Comes before the character test, so a file whose present name holds a forbidden character
    // can keep it.
    if (name == oldName)
        return Check{Verdict::Unchanged, name, QString()};
    if (holdsAny(name, FileForbidden))
        return refuse(name, QStringLiteral("ファイル名には次の文字は使えません。\n") + ListCharacters(FileForbidden));
    const qsizetype period = name.indexOf(QLatin1Char('.'));
    if (period == 0 || (period >= 0 && period == name.size() - 1))
        return refuse(name, QStringLiteral("ファイル名が正しくありません。"));
    // A name differing only in letter case is the same file where case does not count; on a file system that
    // keeps both, the other file must not be taken for this one.
    const QFileInfo target(newPath);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to see that
    // the name is taken.
    if (target.exists() || target.isSymLink()) {
        const bool caseOnly = name.compare(oldName, Qt::CaseInsensitive) == 0;
        if (!caseOnly || !IsSameFile(oldPath, newPath))
            return refuse(name, QStringLiteral("入力したファイル名は既に存在します。"));
    }
    return Check{Verdict::Accept, name, QString()};
}

} // namespace KestrelApp::NameRules
