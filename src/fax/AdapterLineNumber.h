#pragma once

#include <QString>

namespace KestrelApp::AdapterLineNumber {

// The label of the local received-fax folder with the line number put in front: the part from the first "("
// on (the count) stays when that "(" is not the label's first character; otherwise the label is the number.
QString LocalRecvFaxLabel(const QString& currentText, const QString& number);

} // namespace KestrelApp::AdapterLineNumber
