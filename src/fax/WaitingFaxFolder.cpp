/*
 * Picks the waiting faxes out of a folder by file name, and counts, dates, deletes and moves them.
 * List reads the folder and hands its entries to Waiting, which keeps what IsWaitingFaxName
 * accepts; Count, DeleteAll and the folder form of AnyCreatedBefore start from List. Nothing is
 * remembered between calls, so a result is as old as the listing behind it.
 */
#include "fax/WaitingFaxFolder.h"

#include "platform/OpenedFolder.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

namespace KestrelApp::WaitingFaxFolder {

QFileInfoList List(const QString& folder)
{
    // QDir takes an empty path for the current directory, so without this test the program's
    // working directory would be listed.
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
    // The length test comes first so that prefix and suffix cannot overlap and mid gets a length
    // of at least 1. "MLSF_.tif" (9 characters) passes with "_" as its middle; "MLSF.tif" (8) does
    // not.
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
    // Answered before the folder is opened, so a missing folder counts as done instead of as a
    // failure to open it.
    if (files.isEmpty())
        return true;
    const Platform::OpenedFolder dir = Platform::OpenedFolder::openShared(folder, false, &error);
    if (!dir.isOpen())
        return false;
    for (const QFileInfo& info : files) {
        if (!dir.removeFile(info.fileName(), &error))
            ok = false;
    }
    return ok;
}

bool MoveToSendFolder(const QString& path, const QString& sendFolder, QString& target, QString& error)
{
    const QFileInfo source(path);
    target = Platform::joinPath(sendFolder, source.fileName());
    // A fax already in the send folder stays put and counts as moved. target is set before this,
    // so it holds a path even when the move fails later.
    if (QFileInfo(target).absoluteFilePath() == source.absoluteFilePath())
        return true;
    const Platform::OpenedFolder from = Platform::OpenedFolder::openShared(source.absolutePath(), false, &error);
    if (!from.isOpen())
        return false;
    const Platform::OpenedFolder to = Platform::OpenedFolder::makePath(sendFolder, &error);
    if (!to.isOpen()) {
        error = sendFolder + QStringLiteral(": the folder cannot be created: ") + error;
        return false;
    }
    // The record of the newer send replaces an older file of the same name in one step; a link or a folder
    // under that name is not the older record and makes the move fail.
    return from.moveFileReplacing(source.fileName(), to, source.fileName(), &error);
}

} // namespace KestrelApp::WaitingFaxFolder
