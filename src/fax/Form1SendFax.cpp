#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/RegCls.h"

#include <QDir>

#include <exception>

namespace KestrelApp {

// The faxes the adapter left in the account's waiting folder ("SendPath"): "MLSF" + "*_*" + ".tif".
int Form1::GetCountWaitSendFax()
{
    try {
        if (!blnIsLogIn)
            return 0;
        QString folder;
        if (!RegCls::ReadQueryValue(QLatin1String(RegValue::SendPath), folder) || folder.isEmpty())
            return 0;
        const QDir dir(folder);
        if (!dir.exists())
            return 0;
        return static_cast<int>(dir.entryList({QStringLiteral("MLSF*_*.tif")}, QDir::Files).size());
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("GetCountWaitSendFax"), QString::fromLocal8Bit(e.what()));
        return 0;
    }
}

} // namespace KestrelApp
