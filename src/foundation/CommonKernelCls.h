#pragma once

#include <QString>

namespace KestrelApp {

class CommonKernelCls
{
public:
    // Writes one key of an ini file, keeping every other key and section; false when the file cannot be written.
    bool ComWritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                                      const QString& file) const;
};

} // namespace KestrelApp
