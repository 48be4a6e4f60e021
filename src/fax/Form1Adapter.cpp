#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/CommonKernelCls.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <exception>

namespace KestrelApp {

bool Form1::IsAdapterProgramPresent() const
{
    return QFileInfo(pstrFaxAdapterPrg).isFile();
}

bool Form1::UpdateAdapterIni()
{
    try {
        if (!IsAdapterProgramPresent())
            return true;
        const QString ini = Platform::joinPath(Platform::programDir(), QStringLiteral("Mode.ini"));
        return CommonKernelCls().ComWritePrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("MODE"),
                                                              QStringLiteral("0"), ini);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("UpdateAdapterIni"), QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void Form1::SetFaxAdapterEnabled(bool bEnabled)
{
    if (hAdapterWnd == 0)
        return;
    CommonFuncCls().MsSendMessage(hAdapterWnd, lWM_APP_FERROX_Enabled, bEnabled ? 1 : 0, 0);
}

void Form1::mnuS_Fax_Click()
{
    Form1Log::Start("mnuS_Fax_Click");
    if (hAdapterWnd != 0)
        CommonFuncCls().MsSendMessage(hAdapterWnd, lWM_APP_CONFIG, 0, 0);
    Form1Log::End("mnuS_Fax_Click");
}

} // namespace KestrelApp
