#include "foundation/CommonKernelCls.h"

#include "foundation/CommonFuncCls.h"
#include "platform/IniText.h"

#include <QSettings>

#include <exception>

namespace KestrelApp {

bool CommonKernelCls::ComWritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                                                   const QString& file) const
{
    try {
        if (section.isEmpty() || key.isEmpty() || file.isEmpty())
            return false;
        if (!Platform::iniHoldsOnlyText(file)) {
            CommonFuncCls().OutPutLog(QString(), QStringLiteral("ComWritePrivateProfileString"),
                                      QStringLiteral("not a text ini file, left as it is: ") + file, false);
            return false;
        }
        QSettings ini(file, QSettings::IniFormat);
        ini.beginGroup(section);
        ini.setValue(key, value);
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            CommonFuncCls().OutPutLog(QString(), QStringLiteral("ComWritePrivateProfileString"),
                                      QStringLiteral("cannot write ") + file, false);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("ComWritePrivateProfileString"),
                                  QString::fromLocal8Bit(e.what()), false);
        return false;
    }
}

} // namespace KestrelApp
