#include "local_folders/LocalPaste.h"

#include "local_folders/LocalFolderLayout.h"
#include "local_folders/NameRules.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace KestrelApp::LocalPaste {

bool CopyReplacing(const QString& source, const QString& target, QString& error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        error = target + QStringLiteral(": ") + out.errorString();
        return false;
    }
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(256 * 1024);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) {
            error = source + QStringLiteral(": ") + in.errorString();
            out.cancelWriting();
            return false;
        }
        if (out.write(buffer) != buffer.size()) {
            error = target + QStringLiteral(": ") + out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        error = target + QStringLiteral(": ") + out.errorString();
        return false;
    }
    QFile written(target);
    const QDateTime changed = QFileInfo(source).lastModified();
    if (written.open(QIODevice::ReadWrite))
        written.setFileTime(changed, QFileDevice::FileModificationTime);
    return true;
}

Result PasteFiles(const QStringList& sources, const QString& folder)
{
    Result result;
    for (const QString& source : sources) {
        const QString target = folder + QLatin1Char('/') + LocalFolderLayout::GetLastNameFromFullPass(source);
        if (source == target || NameRules::IsSameFile(source, target))
            continue;
        const QFileInfo info(source);
        if (!info.exists() || !info.isFile())
            continue;
        QString error;
        if (!CopyReplacing(source, target, error)) {
            result.failed = true;
            result.error = error;
            return result;
        }
        ++result.copied;
    }
    return result;
}

} // namespace KestrelApp::LocalPaste
