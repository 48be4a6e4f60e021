#pragma once

#include <QString>

namespace KestrelApp::Form1Log {

// "KestrelApp::Form1::" followed by the method's name: the name the main window's log lines carry.
QString Name(const char* method);
// The "▽Start" and "▲End" trace lines of a handler or operation.
void Start(const char* method);
void End(const char* method);
// A caught error, with the subscriber's number, under the given function name.
void Error(const QString& telNo, const QString& function, const QString& message);

} // namespace KestrelApp::Form1Log
