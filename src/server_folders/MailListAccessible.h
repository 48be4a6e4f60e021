#pragma once

namespace KestrelApp {

// Makes the message list (MailListView) a table of its shown columns for screen readers. Called by the list; once is
// enough for the process.
void InstallMailListAccessible();

} // namespace KestrelApp
