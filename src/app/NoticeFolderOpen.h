#pragma once

#include <QString>
#include <Qt>

class QWidget;

namespace KestrelApp {

class Form1;

// What choosing a kind of the arrival notice does (a button of the notice window, or an action of the desktop
// notification): the main window is shown in its previous size state with the pending-view marker set to the
// kind ("New-Fax", "New-Voice", "New-Mail"); activating it then runs its activation routine, which shows that
// service folder. The notice window, when given, is activated first, so the main window's activation is a change
// even when it was the active window already. When no activation has used the marker once the pending events
// have passed (the desktop refused it), the activation routine runs all the same.
void NoticeOpenFolder(Form1& form, Qt::WindowStates before, const QString& tag, QWidget* notice);

} // namespace KestrelApp
