/*
 * Passes the main window's log lines to CommonFuncCls: the start and end traces go out without a
 * subscriber number and flagged true, the errors with the number and flagged false.
 */
#include "app/Form1Log.h"

#include "foundation/CommonFuncCls.h"

namespace KestrelApp::Form1Log {

QString Name(const char* method)
{
    return QStringLiteral("KestrelApp::Form1::") + QLatin1String(method);
}

void Start(const char* method)
{
    CommonFuncCls().OutPutLog(QString(), Name(method), QStringLiteral("▽Start"), true);
}

void End(const char* method)
{
    CommonFuncCls().OutPutLog(QString(), Name(method), QStringLiteral("▲End"), true);
}

void Error(const QString& telNo, const QString& function, const QString& message)
{
    CommonFuncCls().OutPutLog(telNo, function, message, false);
}

} // namespace KestrelApp::Form1Log
