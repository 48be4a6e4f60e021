#pragma once

#include "support/TestEnv.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace TesselaTest {

// The desktop's opener ("xdg-open") stood in for by a script first on PATH, for the object's lifetime: it records
// every file it is given and ends with the exit status given, so no program is started.
class OpenedFiles
{
public:
    explicit OpenedFiles(int exitStatus = 0) : m_oldPath(qgetenv("PATH"))
    {
        const QString opener = m_dir.filePath(QStringLiteral("xdg-open"));
        writeFile(opener,
                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.opened\"\nexit " + QByteArray::number(exitStatus) + "\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
    }
    ~OpenedFiles() { qputenv("PATH", m_oldPath); }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    // The files handed to the opener, in order. The program may stop watching an opener before it has ended (its
    // watch runs on the test's clock), so the list is read once no stand-in of this object's is still running.
    QStringList paths() const
    {
        const QByteArray self = QFile::encodeName(m_dir.filePath(QStringLiteral("xdg-open")));
        QDeadlineTimer deadline(10000);
        while (standInRunning(self) && !deadline.hasExpired())
            QThread::msleep(5);
        return QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("xdg-open.opened"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    static bool standInRunning(const QByteArray& script)
    {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& pid : pids) {
            QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(script))
                return true;
        }
        return false;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

} // namespace TesselaTest
