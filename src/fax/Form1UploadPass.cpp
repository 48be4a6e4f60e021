// One upload pass at a time. Events are processed during transfers and message boxes, so a second trigger
// (the adapter's notice, a polling pass, the manual command) can arrive while a pass runs. Entered again, the
// pass would upload the same waiting or received fax a second time over the one upload transport; instead the
// trigger is remembered and the pass runs once more after the running one.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/CommonFuncCls.h"

namespace KestrelApp {

bool Form1::SendFaxFolderUpload()
{
    if (bUploadPassRunning) {
        bSendFaxUploadAgain = true;
        CommonFuncCls().OutPutLog(pstrMsgTelNo, Form1Log::Name("SendFaxFolderUpload"),
                                  QStringLiteral("an upload is running: sending follows it"), true);
        return true;
    }
    bUploadPassRunning = true;
    const bool result = SendFaxFolderUploadPass();
    bUploadPassRunning = false;
    RunPutOffWork();
    return result;
}

bool Form1::ForwardLocalRecvFax()
{
    if (xmlData.nLocalRecvFaxForward == 0)
        return true;
    if (bUploadPassRunning) {
        bForwardLocalRecvFaxAgain = true;
        CommonFuncCls().OutPutLog(pstrMsgTelNo, Form1Log::Name("ForwardLocalRecvFax"),
                                  QStringLiteral("an upload is running: forwarding follows it"), true);
        return true;
    }
    bUploadPassRunning = true;
    const bool result = ForwardLocalRecvFaxPass();
    bUploadPassRunning = false;
    RunPutOffWork();
    return result;
}

void Form1::RunPutOffWork()
{
    // The outermost caller runs it, once the pass or refresh further down the call stack has ended.
    if (bPutOffWorkRunning || bUploadPassRunning || nServerRefreshDepth > 0)
        return;
    bPutOffWorkRunning = true;
    for (;;) {
        if (g_bUnLoad || !blnIsLogIn) {
            bSendFaxUploadAgain = bForwardLocalRecvFaxAgain = false;
            nPutOffServerRefresh = 0;
            break;
        }
        if (bSendFaxUploadAgain) {
            bSendFaxUploadAgain = false;
            SendFaxFolderUpload();
        } else if (bForwardLocalRecvFaxAgain) {
            bForwardLocalRecvFaxAgain = false;
            ForwardLocalRecvFax();
        } else if (nPutOffServerRefresh != 0) {
            const int method = nPutOffServerRefresh;
            nPutOffServerRefresh = 0;
            // Still wanted only when no refresh since has fetched every folder.
            if (!bLastUpdateServerFolder && blnIsOnline)
                UpdateServerFolderInfo(method);
        } else {
            break;
        }
    }
    bPutOffWorkRunning = false;
}

} // namespace KestrelApp
