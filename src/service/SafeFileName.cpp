/*
 * Replaces characters one for one, so a cleaned name keeps its length, and joins it to a folder.
 */
#include "service/SafeFileName.h"

#include "platform/Paths.h"

namespace KestrelApp {

QString SafeFileName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool unsafe = u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F;
        safe.append(unsafe ? QChar(u'_') : c);
    }
    // Runs after the separators are replaced: "../a" becomes ".._a", then "___a".
    safe.replace(QStringLiteral(".."), QStringLiteral("__"));
    if (safe == QStringLiteral("."))
        safe = QStringLiteral("_");
    return safe;
}

QString SafeFilePath(const QString& folder, const QString& name)
{
    return Platform::joinPath(folder, SafeFileName(name));
}

} // namespace KestrelApp
