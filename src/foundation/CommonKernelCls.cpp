#include "foundation/CommonKernelCls.h"

#include "foundation/CommonFuncCls.h"
#include "platform/IniFile.h"

#include <QFile>

#include <sys/stat.h>

#include <exception>

namespace KestrelApp {

bool CommonKernelCls::ComWritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                                                   const QString& file) const
{
    try {
        if (section.isEmpty() || key.isEmpty() || file.isEmpty())
            return false;
        QList<Platform::IniEntry> entries;
        const Platform::IniRead read = Platform::readIniFile(file, &entries);
        QString error = QStringLiteral("cannot read ") + file;
        if (read == Platform::IniRead::Ok || read == Platform::IniRead::Missing) {
            // One key changes; every other key of the file stays as the other program wrote it.
            const QString name = section + QLatin1Char('/') + key;
            entries.removeIf([&name](const Platform::IniEntry& entry) { return entry.first == name; });
            entries.append({name, value});
            struct stat info;
            const mode_t mode = ::stat(QFile::encodeName(file).constData(), &info) == 0 ? (info.st_mode & 0777) : 0644;
            if (Platform::writeIniFile(file, entries, mode, &error))
                return true;
        }
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("ComWritePrivateProfileString"),
                                  QStringLiteral("cannot write ") + file + QStringLiteral(": ") + error, false);
        return false;
    } catch (const std::exception& e) {
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("ComWritePrivateProfileString"),
                                  QString::fromLocal8Bit(e.what()), false);
        return false;
    }
}

} // namespace KestrelApp
