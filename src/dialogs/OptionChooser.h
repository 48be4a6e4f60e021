#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace KestrelApp::OptionChooser {

// One question to the user for a folder or a file.
struct Request
{
    enum class Kind { Folder, File };
    Kind kind = Kind::Folder;
    QString title;
    QString startFolder;
    // File choosers: "label (patterns)" entries, the first selected.
    QStringList filters;
};

// The chosen path; empty when the user cancelled.
QString Choose(QWidget* parent, const Request& request);

// Tests answer in place of the user; nullptr goes back to the desktop's choosers.
using Chooser = std::function<QString(const Request&)>;
void SetChooser(Chooser chooser);

} // namespace KestrelApp::OptionChooser
