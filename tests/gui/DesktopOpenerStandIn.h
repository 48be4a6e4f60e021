#pragma once

#include "support/TestEnv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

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

    // The files handed to the opener, in order.
    QStringList paths() const
    {
        return QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("xdg-open.opened"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

} // namespace TesselaTest
