#pragma once

#include "app/SelFolder.h"
#include "local_folders/LocalFileName.h"

#include <QString>
#include <QStringList>

namespace KestrelApp {

// A filling of the message list from a local folder that goes on in the event loop: a folder of tens of thousands
// of files shows its first rows at once and the rest in slices, the window answering in between. It belongs to
// one list: any other filling or emptying of the list ends it.
struct LocalListFill
{
    QString folder;
    SEL_FOLDER kind = SEL_FOLDER::Non;
    QStringList names;
    qsizetype next = 0;
    // The rows this filling has put in the list: another count means the list was changed under it.
    int rows = 0;
    LocalFileName::LocalDateCells dates;
};

} // namespace KestrelApp
