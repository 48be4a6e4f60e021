/*
 * Passes each entry to a temporary CommonFuncCls, keeping nothing between calls; the final flag is
 * false for ordinary lines, true for start and end.
 */
#include "service/ServiceLog.h"

#include "foundation/CommonFuncCls.h"

namespace KestrelApp::ServiceLog {

void line(const QString& function, const QString& message)
{
    CommonFuncCls().OutPutLog(QString(), function, message, false);
}

void start(const QString& function, const QString& text)
{
    CommonFuncCls().OutPutLog(QString(), function, text, true);
}

void end(const QString& function, const QString& text)
{
    CommonFuncCls().OutPutLog(QString(), function, text, true);
}

} // namespace KestrelApp::ServiceLog
