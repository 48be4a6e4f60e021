#pragma once

#include <QApplication>
#include <QCursor>

namespace KestrelApp {

// Shows the wait cursor for its lifetime, and puts the previous cursor back however the scope is left.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace KestrelApp
