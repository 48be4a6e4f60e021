#pragma once

#include "foundation/CommonFuncCls.h"

#include <QDateTime>
#include <QString>

namespace KestrelApp {

// The elements of a settings file, in the file's order. A freshly made record holds the zero of every type, which
// is what an element missing from a file reads as. A null string is "no string" and is left out of the file; an
// empty string is written as an empty element.
class XmlDataCls
{
public:
    double dXmlVersion = 0;
    qint32 nUpdateAutomaticOperation = 0;
    qint32 nFaxPrintAutomaticOperation = 0;
    qint32 nFaxSendAutomaticOperation = 0;
    qint32 nIncomingInterval = 0;
    qint32 nIncomingIntervalTime = 0;
    qint32 nUpdateAutomaticMethod = 0;
    qint32 nRecvCenterMail = 0;
    qint32 nMailIsConfirmed = 0;
    qint32 nRecvAnimationTaskTrayIcon = 0;
    qint32 nRecvPopupDisplay = 0;
    qint32 nRecvPopupDisplayDeletion = 0;
    qint32 nRecvPopupDisplayDeletionTime = 0;
    qint32 nRecvPopupDisplayRingToneIsSounded = 0;
    QString pstrRecvPopupDisplayRingToneFilename;
    qint32 nRecvPopupDisplay_Msg = 0;
    qint32 nRecvPopupDisplay_Fax = 0;
    qint32 nRecvPopupDisplay_Ret = 0;
    qint32 nRecvPopupDisplay_EMail = 0;
    qint32 nRecvPopupDisplayRingTone_Msg = 0;
    qint32 nRecvPopupDisplayRingTone_Fax = 0;
    qint32 nRecvPopupDisplayRingTone_Ret = 0;
    qint32 nRecvPopupDisplayRingTone_EMail = 0;
    qint32 nEMailNewArrived = 0;
    qint32 nEMailAction = 0;
    qint32 nFaxPrintSize = 0;
    QString pstrFaxPrintSize;
    qint32 nFaxFormat = 0;
    QString pstrFaxSendDataFolderName;
    qint32 nFaxSendProgress = 0;
    qint32 nLocalRecvFaxForward = 0;
    QString pstrFaxSendSendWorkFolderName;
    QString pstrFaxSendRecvWorkFolderName;
    qint32 nAccountRecvSvrPortNo = 0;
    bool bAccountSSL = false;
    qint32 nAutoDownload = 0;
    QString pstrAutoDownloadFolderName;
    QString pstrLastRequestCommand;
    qint32 nLastNewArrivedMailCntUpdateTime = 0;
    QString pstrLastNewArrivedMailCntUpdateTime;
    QDateTime dateStartTime = CommonFuncCls::ZeroDateTime();
    qint32 nAfterDay = 0;
    QString pstrAlertLimit;
    qint32 nAlertTimeVisible = 0;
    qint32 nAutoDeleteRcvFax = 0;
    qint32 nAutoDeleteResult = 0;
    qint32 nAutoDeleteRcvBox = 0;
    qint32 nDatetimeSend = 0;
    qint32 nDatetimeRecv = 0;
    qint32 nDatetimeMsg = 0;
    QString pstrDatetimeSend;
    QString pstrDatetimeRecv;
    QString pstrDatetimeMsg;
    qint32 nLogClass = 0;
};

} // namespace KestrelApp
