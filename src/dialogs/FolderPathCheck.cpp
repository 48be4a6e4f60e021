/*
 * Judges folder paths in two ways. ChkDirectryStr looks at the text alone and returns a code that
 * Message turns into the refusal text, while CanonicalPath asks the file system, and Overlaps and
 * FirstOverlap compare what it returns. No state is kept, so an overlap result reflects the links
 * and folders on disk at the time of the call.
 */
#include "dialogs/FolderPathCheck.h"

#include <QDir>
#include <QFileInfo>

namespace KestrelApp::FolderPathCheck {

int ChkDirectryStr(const QString& path)
{
    // Only absolute paths name a folder for good; a relative one would depend on where the program was started.
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return Unreadable;
    QString rest = path;
    // Walk from the last name towards the root; "/" alone is the root and is not checked.
    while (rest.size() > 1) {
        const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
        const QString name = rest.mid(slash + 1);
        // "/a/b/" stops here on the first pass, "/a//b" on the second, once "b" is cut off and
        // "/a/" is left.
        if (name.isEmpty())
            return Unreadable;
        for (const QChar c : Forbidden) {
            if (name.contains(c))
                return ForbiddenCharacter;
        }
        if (name.startsWith(QLatin1Char('.')))
            return LeadingFullStop;
        rest = slash == 0 ? QStringLiteral("/") : rest.left(slash);
    }
    return Acceptable;
}

QString Message(int result)
{
    switch (result) {
    case ForbiddenCharacter: {
        QStringList characters;
        for (const QChar c : Forbidden)
            characters << QString(c);
        return QStringLiteral("ﾌｫﾙﾀﾞ名には次の文字は使えません。\n") + characters.join(QLatin1Char(' '));
    }
    case LeadingFullStop:
        return QStringLiteral("ﾌｫﾙﾀﾞ名の先頭に\".\"(ﾋﾟﾘｵﾄﾞ)は使えません。");
    case Unreadable:
        return QStringLiteral("ﾌｫﾙﾀﾞ名の記述をご確認ください。");
    default:
        return {};
    }
}

QString CanonicalPath(const QString& path)
{
    // QDir takes an empty path as the current directory, so an unset folder has to leave before
    // that.
    if (path.isEmpty())
        return {};
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // With /data/link pointing to /srv and x missing, /data/link/x/y collects "y", then "x";
    // reading them backwards gives /srv/x/y.
    for (;;) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty()) {
            QString whole = canonical;
            for (auto it = missing.crbegin(); it != missing.crend(); ++it)
                whole = whole == QLatin1String("/") ? whole + *it : whole + QLatin1Char('/') + *it;
            return whole;
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return existing;
        missing << existing.mid(slash + 1);
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

bool Overlaps(const QString& first, const QString& second)
{
    const QString a = CanonicalPath(first);
    const QString b = CanonicalPath(second);
    if (a.isEmpty() || b.isEmpty())
        return false;
    const auto inside = [](const QString& inner, const QString& outer) {
        // The added slash keeps /data/ab from counting as inside /data/a; the root needs its own
        // case because "//" would match no canonical path.
        return outer == QLatin1String("/") || inner.startsWith(outer + QLatin1Char('/'));
    };
    return a == b || inside(a, b) || inside(b, a);
}

QString FirstOverlap(const QString& folder, const QStringList& others)
{
    for (const QString& other : others) {
        if (!other.isEmpty() && Overlaps(folder, other))
            return other;
    }
    return {};
}

} // namespace KestrelApp::FolderPathCheck
