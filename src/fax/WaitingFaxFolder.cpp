#include "fax/WaitingFaxFolder.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>

namespace KestrelApp::WaitingFaxFolder {

QFileInfoList List(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    // "MLSF*_*.tif" in any letter case, matched here: QDir's name filters would compile a regular expression
    // on every poll.
    return Waiting(dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase));
}

QFileInfoList Waiting(const QFileInfoList& files)
{
    QFileInfoList waiting = files;
    waiting.removeIf([](const QFileInfo& file) { return !IsWaitingFaxName(file.fileName()); });
    return waiting;
}

bool IsWaitingFaxName(const QString& name)
{
    constexpr qsizetype prefix = 4; // "MLSF"
    constexpr qsizetype suffix = 4; // ".tif"
    return name.size() >= prefix + 1 + suffix && name.startsWith(QLatin1String("MLSF"), Qt::CaseInsensitive) &&
           name.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive) &&
           QStringView(name).mid(prefix, name.size() - prefix - suffix).contains(u'_');
}

int Count(const QString& folder)
{
    return static_cast<int>(List(folder).size());
}

QDateTime CreationTime(const QFileInfo& file)
{
    const QDateTime born = file.birthTime();
    return born.isValid() ? born : file.lastModified();
}

bool AnyCreatedBefore(const QString& folder, const QDateTime& moment)
{
    return AnyCreatedBefore(List(folder), moment);
}

bool AnyCreatedBefore(const QFileInfoList& files, const QDateTime& moment)
{
    for (const QFileInfo& file : files) {
        if (IsWaitingFaxName(file.fileName()) && CreationTime(file) < moment)
            return true;
    }
    return false;
}

bool DeleteAll(const QString& folder, QString& error)
{
    bool ok = true;
    const QFileInfoList files = List(folder);
    for (const QFileInfo& info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.remove()) {
            error = info.absoluteFilePath() + QStringLiteral(": ") + file.errorString();
            ok = false;
        }
    }
    return ok;
}

bool MoveToSendFolder(const QString& path, const QString& sendFolder, QString& target, QString& error)
{
    const QFileInfo source(path);
    target = Platform::joinPath(sendFolder, source.fileName());
    if (QFileInfo(target).absoluteFilePath() == source.absoluteFilePath())
        return true;
    if (!QDir().mkpath(sendFolder)) {
        error = sendFolder + QStringLiteral(": the folder cannot be created");
        return false;
    }
    // The record of the newer send replaces the older one of the same name.
    QFile existing(target);
    if (existing.exists() && !existing.remove()) {
        error = target + QStringLiteral(": ") + existing.errorString();
        return false;
    }
    QFile file(path);
    if (!file.rename(target)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace KestrelApp::WaitingFaxFolder
