#pragma once

#include <QString>

namespace KestrelApp {

class CommonFuncMngCodCls
{
public:
    // The system's temporary folder, ending with "/".
    QString GetTemporaryPath() const;
};

} // namespace KestrelApp
