#pragma once

#include <QString>

class QWidget;

namespace KestrelApp {

// Says a short text to a screen reader at once, without moving the keyboard focus: what changed in a window that
// nothing focused shows (a new sort order). A screen reader speaks a notification the moment it appears; the window
// keeps one unpainted notification of its own, shown anew with each text; a text for a window without the keyboard
// is said when it gets it (the last one only). Nothing is done while no assistive tool listens.
void Announce(QWidget* window, const QString& text);

} // namespace KestrelApp
