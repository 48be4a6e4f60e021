// The INI files others write that the client reads and then writes back: the client's key of the registry store
// (the adapter writes into it), the machine's key of the adapter's driver, and the adapter's Mode.ini. Whatever they
// hold, a value written reads back, and every other value is kept.

#include "FuzzSupport.h"

#include "foundation/CommonKernelCls.h"
#include "foundation/RegCls.h"
#include "platform/IniText.h"
#include "platform/Registry.h"

#include <QDir>
#include <QSettings>

using namespace KestrelApp;
using namespace KestrelApp::Platform;
using TesselaFuzz::check;

namespace {

struct Places
{
    QString userKey;
    QString driverKey;
    QString modeIni;

    Places()
    {
        const QString machine = TesselaFuzz::scratchDir() + QStringLiteral("/machine");
        qputenv("TESSELA_MACHINE_CONFIG_DIR", QFile::encodeName(machine));
        userKey = RegistryKey(RegistryRoot::CurrentUser, QLatin1String(kKestrelKeyPath)).filePath();
        driverKey = RegistryKey(RegistryRoot::LocalMachine,
                                QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\USB7554"))
                        .filePath();
        modeIni = TesselaFuzz::scratchDir() + QStringLiteral("/program/Mode.ini");
        for (const QString& file : {userKey, driverKey, modeIni})
            QDir().mkpath(QFileInfo(file).path());
    }
};

void put(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
          "the input is written");
}

// Every key of the file with its value, as the INI reader gives them.
QVariantMap contents(const QString& path)
{
    QSettings ini(path, QSettings::IniFormat);
    QVariantMap values;
    for (const QString& key : ini.allKeys())
        values.insert(key, ini.value(key));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Places places;
    put(places.userKey, data, size);
    put(places.driverKey, data, size);
    put(places.modeIni, data, size);

    // The registry store as the client reads it at its start and when it looks for the adapter's window.
    RegCls registry;
    qint32 handle = 0;
    RegCls::ReadQueryValue(QString::fromLatin1(RegValue::FaxAdpHWND), handle);
    QString text;
    RegCls::ReadQueryValue(QString::fromLatin1(RegValue::Body), text);
    registry.ReadQueryValue_Faxadapter(QString::fromLatin1(RegValue::DisplayName), text);

    RegistryKey key(RegistryRoot::CurrentUser, QLatin1String(kKestrelKeyPath));
    QStringList before;
    if (key.valueNames(before) == RegStatus::Ok &&
        key.writeString(QString::fromLatin1(RegValue::WndHWND), QStringLiteral("305419896")) == RegStatus::Ok) {
        QString stored;
        check(key.readString(QStringLiteral("wndhwnd"), stored) == RegStatus::Ok &&
                  stored == QLatin1String("305419896"),
              "a value written to the registry store reads back");
        QStringList after;
        check(key.valueNames(after) == RegStatus::Ok, "the registry store reads after a write");
        for (const QString& name : before) {
            check(name.compare(QLatin1String(RegValue::WndHWND), Qt::CaseInsensitive) == 0 || after.contains(name),
                  "a write to the registry store keeps the other values");
        }
    }

    // What the program refuses to hand QSettings is not read here either.
    const bool modeIsText = iniHoldsOnlyText(places.modeIni);
    QVariantMap kept = modeIsText ? contents(places.modeIni) : QVariantMap();
    kept.remove(QStringLiteral("SYSTEM/MODE"));
    if (CommonKernelCls().ComWritePrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("MODE"),
                                                       QStringLiteral("0"), places.modeIni)) {
        check(modeIsText, "an ini file that is not text is left as it is");
        QVariantMap now = contents(places.modeIni);
        check(now.take(QStringLiteral("SYSTEM/MODE")) == QVariant(QStringLiteral("0")), "MODE written reads back");
        check(now == kept, "writing MODE keeps every other key and value");
    }
    return 0;
}
