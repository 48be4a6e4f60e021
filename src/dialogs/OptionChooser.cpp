/*
 * Asks for a folder or file path through a replaceable function, or through Qt's file dialogs when
 * none is set.
 */
#include "dialogs/OptionChooser.h"

#include <QFileDialog>

namespace KestrelApp::OptionChooser {

namespace {
Chooser& installed()
{
    // Constructed empty on first use, and shared by SetChooser and Choose.
    static Chooser chooser;
    return chooser;
}
} // namespace

void SetChooser(Chooser chooser)
{
    installed() = std::move(chooser);
}

QString Choose(QWidget* parent, const Request& request)
{
    if (const Chooser& chooser = installed())
        return chooser(request);
    if (request.kind == Request::Kind::Folder)
        return QFileDialog::getExistingDirectory(parent, request.title, request.startFolder);
    const QString filter = request.filters.join(QStringLiteral(";;"));
    // value(0) yields an empty string when there are no filters.
    QString selected = request.filters.value(0);
    return QFileDialog::getOpenFileName(parent, request.title, request.startFolder, filter, &selected);
}

} // namespace KestrelApp::OptionChooser
