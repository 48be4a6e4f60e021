/*
 * Swaps the text before a label's count for the line number, so "受信FAX(3)" becomes "123(3)".
 */
#include "fax/AdapterLineNumber.h"

namespace KestrelApp::AdapterLineNumber {

QString LocalRecvFaxLabel(const QString& currentText, const QString& number)
{
    const qsizetype open = currentText.indexOf(QLatin1Char('('));
    if (open > 0)
        return number + currentText.mid(open);
    return number;
}

} // namespace KestrelApp::AdapterLineNumber
