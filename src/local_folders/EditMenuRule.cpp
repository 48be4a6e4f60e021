/*
 * Turns a snapshot of the list's state into the set of commands to offer, without touching a
 * widget: the folder grants commands first, the read state adds the two marking commands, and the
 * offline rule takes some away last.
 */
#include "local_folders/EditMenuRule.h"

namespace KestrelApp::EditMenuRule {

bool IsServerFolder(SEL_FOLDER folder)
{
    return folder == SEL_FOLDER::MSRecvFax || folder == SEL_FOLDER::MSSendFax || folder == SEL_FOLDER::MSMessage;
}

Commands Compute(const Input& input)
{
    Commands c;
    if (!input.listEnabled)
        return c;
    if (input.selectedCount <= 0) {
        // Without a selection only paste can be offered, and only in a tree folder (Non).
        c.paste = input.clipboardHoldsFileList && input.folder == SEL_FOLDER::Non;
        return c;
    }

    switch (input.folder) {
    case SEL_FOLDER::MSRecvFax:
    case SEL_FOLDER::RecvFax:
    case SEL_FOLDER::SendFax:
    case SEL_FOLDER::WaitSendFax:
        c.print = c.copy = c.del = true;
        break;
    case SEL_FOLDER::MSMessage:
        c.copy = c.del = true;
        break;
    case SEL_FOLDER::MSSendFax:
        break;
    case SEL_FOLDER::Non:
        c.copy = c.del = true;
        c.rename = input.selectedCount == 1;
        c.print = input.anyTif;
        break;
    }

    if (input.folder == SEL_FOLDER::MSRecvFax || input.folder == SEL_FOLDER::MSMessage ||
        input.folder == SEL_FOLDER::RecvFax) {
        switch (input.readMix) {
        case ReadMix::AllUnread:
            c.open = true;
            break;
        case ReadMix::AllRead:
            c.unopened = true;
            break;
        case ReadMix::Mixed:
            c.open = c.unopened = true;
            break;
        case ReadMix::None:
            break;
        }
    }

    // Must stay last, since it withdraws what was granted above: unread MSMessage rows have copy,
    // del and open, and offline only copy is left.
    if (IsServerFolder(input.folder) && input.offlineWithAutoDownload)
        c.del = c.open = c.unopened = false;
    return c;
}

} // namespace KestrelApp::EditMenuRule
