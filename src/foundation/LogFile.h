#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The day's log file, kept open from one line to the next. Opening, checking and closing it for every line cost a
// dozen calls into the system, which a refresh (two lines a request) paid beside each request. A line now costs a
// check that the open file is still the one at its path, and one write.
namespace KestrelApp::LogFile {

// Appends the line to the day's file in the log folder, made for this user alone when missing. The first line of
// a file cleans up old files. Nothing is raised: where nothing can be written, the line is lost.
void append(const QDateTime& now, const QByteArray& line);

// "yyyy/MM/dd HH:mm:ss", formed by hand: QDateTime's formats go through the locale, twice a line.
QString stamp(const QDateTime& now);

} // namespace KestrelApp::LogFile
