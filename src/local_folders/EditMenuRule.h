#pragma once

#include "app/SelFolder.h"

namespace KestrelApp::EditMenuRule {

// The read state of the selected rows: as IsReadSelectLocalFile answers it, and as the server rows' column 4
// gives it.
enum class ReadMix : int { None = 0, AllRead = 1, AllUnread = 2, Mixed = 3 };

struct Input
{
    bool listEnabled = true;
    int selectedCount = 0;
    SEL_FOLDER folder = SEL_FOLDER::Non;
    // Server folders and RecvFax: the read state of the selection.
    ReadMix readMix = ReadMix::None;
    // A tree folder: at least one selected file ends in ".tif", in any letter case.
    bool anyTif = false;
    // Logged in, offline, and automatic download on.
    bool offlineWithAutoDownload = false;
    bool clipboardHoldsFileList = false;
};

// Which list commands are offered. Paste covers its three items; the folder commands are not part of this rule.
struct Commands
{
    bool print = false;
    bool copy = false;
    bool del = false;
    bool paste = false;
    bool open = false;     // "開封済みにする"
    bool unopened = false; // "未開封にする"
    bool rename = false;

    bool operator==(const Commands&) const = default;
};

Commands Compute(const Input& input);

bool IsServerFolder(SEL_FOLDER folder);

} // namespace KestrelApp::EditMenuRule
