#pragma once

#include <QString>

namespace KestrelApp::ServiceLog {

// The service clients log with an empty telephone-number field; only the start and end lines carry the mark.
// Nothing secret (passwords, session ids, form bodies) is ever passed here.
void line(const QString& function, const QString& message);
void start(const QString& function, const QString& text = QStringLiteral("▽Start"));
void end(const QString& function, const QString& text = QStringLiteral("▲End"));

} // namespace KestrelApp::ServiceLog
