/*
 * Gives the temporary folder with a closing slash, so a file name can be appended directly.
 */
#include "foundation/CommonFuncMngCodCls.h"

#include <QDir>

namespace KestrelApp {

QString CommonFuncMngCodCls::GetTemporaryPath() const
{
    QString path = QDir::tempPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace KestrelApp
