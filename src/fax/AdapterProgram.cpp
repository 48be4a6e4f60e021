#include "fax/AdapterProgram.h"

#include "foundation/RegCls.h"
#include "foundation/SysMsgCls.h"
#include "platform/Paths.h"
#include "platform/Processes.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <unistd.h>

namespace KestrelApp::AdapterProgram {

namespace {

const QByteArray kVersionKey = QByteArrayLiteral("FileVersion: ");
// "1, 0, 0, 0" as the resource writes it; "1.0.0.0" is taken too.
constexpr int kVersionTextMax = 64;

bool parseVersion(const QByteArray& text, FileVersion& version)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,5})\\s*[,.]\\s*(\\d{1,5})\\s*[,.]\\s*(\\d{1,5})\\s*[,.]\\s*(\\d{1,5})"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return false;
    version.found = true;
    version.major = match.captured(1).toInt();
    version.minor = match.captured(2).toInt();
    version.build = match.captured(3).toInt();
    version.revision = match.captured(4).toInt();
    return true;
}

// The value of a variable in a process's environment; false when the environment cannot be read.
bool environmentOf(qint64 pid, const QByteArray& name, QByteArray& value, bool& present)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    present = false;
    const QByteArray prefix = name + '=';
    for (const QByteArray& entry : all.split('\0')) {
        if (entry.startsWith(prefix)) {
            value = entry.mid(prefix.size());
            present = true;
        }
    }
    return true;
}

} // namespace

QString DefaultProgramPath()
{
    const QString beside = Platform::joinPath(Platform::programDir(), ProcessName);
#ifdef TESSELA_INSTALLED_PROGRAM_DIR
    if (!QFileInfo(beside).isFile()) {
        const QString installed = Platform::joinPath(QStringLiteral(TESSELA_INSTALLED_PROGRAM_DIR), ProcessName);
        if (QFileInfo(installed).isFile())
            return installed;
    }
#endif
    return beside;
}

FileVersion ReadFileVersion(const QString& programPath)
{
    FileVersion version;
    QFile file(programPath);
    if (!QFileInfo(programPath).isFile() || !file.open(QIODevice::ReadOnly))
        return version;
    // Read in pieces that overlap by the record's length, so a record across a boundary is still found.
    constexpr qint64 kPiece = 1 << 20;
    const qint64 overlap = kVersionKey.size() + kVersionTextMax;
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray piece = carry + file.read(kPiece);
        qsizetype at = 0;
        while ((at = piece.indexOf(kVersionKey, at)) >= 0) {
            const qsizetype valueAt = at + kVersionKey.size();
            if (valueAt + kVersionTextMax > piece.size() && !file.atEnd())
                break; // read again with the next piece
            if (parseVersion(piece.mid(valueAt, kVersionTextMax), version))
                return version;
            at = valueAt;
        }
        carry = piece.right(overlap);
    }
    return version;
}

bool DriverPresent(const RegCls& registry)
{
    QString displayName;
    if (registry.ReadQueryValue_Faxadapter(QLatin1String(RegValue::DisplayName), displayName))
        return true;
    return registry.ChkFaxadapterDriver_VISTA();
}

bool IsRunning()
{
    const QByteArray ours = qgetenv("XDG_RUNTIME_DIR");
    const bool oursSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QList<qint64> pids = Platform::findProcesses(ProcessName);
    for (qint64 pid : pids) {
        QByteArray theirs;
        bool theirsSet = false;
        // One whose environment we cannot read is not known to be ours (nor is one that ended since it was
        // listed): the client then starts its own rather than leaning on, and later ending, a stranger.
        if (!environmentOf(pid, QByteArrayLiteral("XDG_RUNTIME_DIR"), theirs, theirsSet))
            continue;
        if (theirsSet == oursSet && theirs == ours)
            return true;
    }
    return false;
}

StartResult Start(const QString& programPath, QString& error)
{
    const QFileInfo info(programPath);
    if (!info.exists()) {
        error = SysMsgCls::SystemErrorText(ENOENT);
        return StartResult::NotFound;
    }
    if (!info.isFile() || ::access(QFile::encodeName(programPath).constData(), X_OK) != 0) {
        error = SysMsgCls::SystemErrorText(EACCES);
        return StartResult::AccessDenied;
    }
    if (!Platform::startDetached(programPath, {QStringLiteral("/r")}, info.absolutePath())) {
        error = QStringLiteral("the program could not be started: ") + programPath;
        return StartResult::Failed;
    }
    return StartResult::Started;
}

} // namespace KestrelApp::AdapterProgram
