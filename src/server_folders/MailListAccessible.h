#pragma once

#include <QString>

namespace KestrelApp {

// Makes the message list (MailListView) a table of its shown columns for screen readers. Called by the list; once is
// enough for the process.
void InstallMailListAccessible();

// The order a column header's mark (△ rising, ▽ falling) says, in words; empty for a column the list is not sorted
// by.
QString MailListSortOrder(const QString& header);

} // namespace KestrelApp
