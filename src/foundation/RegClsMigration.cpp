/*
 * Copies the program's registry values from the machine-wide key to the current user's key, and
 * skips all of it when the user's key exists already. Each value is read as text, renamed if it
 * carries an older name, and written under the user key. The first step that fails is logged for
 * the telephone number and ends the run with false.
 */
#include "foundation/CommonFuncCls.h"
#include "foundation/RegCls.h"
#include "platform/Registry.h"

namespace KestrelApp {

using Platform::RegistryKey;
using Platform::RegistryRoot;
using Platform::RegStatus;

namespace {

// Older versions named the saved login's values differently.
QString migratedName(const QString& name)
{
    static const std::pair<const char*, const char*> renames[] = {
        {"Ksalik1", RegValue::Body},
        {"Ksalik2", RegValue::Major},
        {"Ksalik3", RegValue::Minor},
    };
    for (const auto& [from, to] : renames) {
        // Case is ignored, so "KSALIK1" becomes RegValue::Body as well; a name outside the table
        // goes through unchanged.
        if (name.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(to);
    }
    return name;
}

} // namespace

bool RegCls::ChangePlaceofReg(const QString& telNo)
{
    const QString funcName = QStringLiteral("Form1::ChangePlaceofReg");
    auto failed = [&](const RegistryKey& key) {
        CommonFuncCls().OutPutLog(telNo, funcName, key.errorText(), false);
        return false;
    };

    RegistryKey user(RegistryRoot::CurrentUser, QString::fromLatin1(Platform::kKestrelKeyPath));
    if (user.exists())
        return true;
    if (user.create() != RegStatus::Ok)
        return failed(user);

    RegistryKey machine(RegistryRoot::LocalMachine, QString::fromLatin1(Platform::kKestrelKeyPath));
    const RegStatus opened = machine.open();
    // No machine key means there is nothing to carry over, which counts as success.
    if (opened == RegStatus::NotFound)
        return true;
    if (opened != RegStatus::Ok)
        return failed(machine);

    QStringList names;
    if (machine.valueNames(names) != RegStatus::Ok)
        return failed(machine);
    for (const QString& name : std::as_const(names)) {
        QString text;
        if (machine.readString(name, text) != RegStatus::Ok)
            return failed(machine);
        if (user.writeString(migratedName(name), text) != RegStatus::Ok)
            return failed(user);
    }

    // Reached only when every value has been written: a failed read or write returns earlier,
    // before anything is deleted.
    RegistryKey tree(RegistryRoot::LocalMachine, QString::fromLatin1(Platform::kNorvaleKeyPath));
    if (tree.deleteTree() != RegStatus::Ok)
        return failed(tree);
    return true;
}

} // namespace KestrelApp
