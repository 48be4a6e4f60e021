#pragma once

#include <QString>
#include <QStringList>

namespace KestrelApp::LocalPaste {

struct Result
{
    int copied = 0;
    // Set when an entry could not be copied; the paste stopped there.
    bool failed = false;
    QString error;
};

// Copies each existing file of the list into the folder under its own name, replacing a file of that name in
// one step (the earlier file stays whole until the copy is complete). A file that already is the target (the
// folder it came from), folders and missing files are skipped. Stops at the first entry that cannot be copied.
Result PasteFiles(const QStringList& sources, const QString& folder);

// Copies one file over the target, keeping the source's time of last change. False with the reason.
bool CopyReplacing(const QString& source, const QString& target, QString& error);

} // namespace KestrelApp::LocalPaste
