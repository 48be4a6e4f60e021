/*
 * Maps registry key paths onto INI files and reads or changes their values through a QSettings
 * made anew for each operation. The constructor works out the key's file and subkey folder once;
 * both stay empty for an unusable path, and the operations test for that before they touch the
 * disk. Operations on a value then run in a fixed order: check the name, check that the file is
 * there, check its text, and only then let QSettings load it. Failures with a status pass through
 * fail, which keeps the message for errorText.
 */
#include "platform/Registry.h"

#include "platform/IniText.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace KestrelApp::Platform {

namespace {

// The stored name that matches without regard to case, or an empty string.
QString storedName(const QSettings& settings, const QString& name)
{
    // No group is opened, so these are the keys of the general section alone, in the casing the
    // file has.
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    }
    return {};
}

// Names that differ only in case can stand side by side in the file, so one removal would not be
// enough. The key list is a copy, which keeps the loop sound while entries are removed.
void removeAllCasings(QSettings& settings, const QString& name)
{
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            settings.remove(key);
    }
}

// Joining the list again gives the text back: a line holding a,b is read as the two items "a" and
// "b" and returned as "a,b".
QString textForm(const QVariant& value)
{
    // An unquoted comma in a hand-edited file makes QSettings read a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// "." and ".." would lead out of the intended folder, a "/" would add a level, and a null
// character would end the path early in system calls.
bool validComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

} // namespace

QString registryRootFolder(RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? userConfigDir() : machineConfigDir();
}

RegistryKey::RegistryKey(RegistryRoot root, const QString& path) : m_root(root), m_path(path)
{
    // Leading, trailing and doubled backslashes leave no empty names behind. Apart from
    // "SOFTWARE", the names keep their casing and go into the file path as written.
    QStringList names = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!names.isEmpty() && names.first().compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) == 0)
        names.removeFirst();
    if (names.isEmpty())
        return;
    // Every name is checked before a path is built, so one bad name leaves both m_file and
    // m_folder empty.
    for (const QString& name : names) {
        if (!validComponent(name))
            return;
    }
    QString folder = registryRootFolder(root);
    // The last name is left out here, as it names the file. With "SOFTWARE\NORVALE" one name
    // remains, the loop does not run, and the key is NORVALE.ini and the folder NORVALE directly
    // below the root folder.
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        folder = joinPath(folder, names[i]);
    m_file = joinPath(folder, names.last() + QStringLiteral(".ini"));
    m_folder = joinPath(folder, names.last());
}

// Const so that reading operations can record a reason too, which is why m_error is mutable. A
// later success does not clear the text, so it is meaningful only right after a status other than
// Ok.
RegStatus RegistryKey::fail(RegStatus status, const QString& text) const
{
    m_error = text;
    return status;
}

RegStatus RegistryKey::checkName(const QString& name) const
{
    // Callers rely on this test: after an Ok, m_file is not empty.
    if (m_file.isEmpty())
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーの名前が正しくありません: ") + m_path);
    // "/" and "\" would make QSettings store the value in a group.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return fail(RegStatus::Failed, QStringLiteral("レジストリの値の名前が正しくありません: ") + name);
    return RegStatus::Ok;
}

// To be called before a QSettings is made for the file, since QSettings parses the file on its
// own.
RegStatus RegistryKey::checkText() const
{
    if (!iniHoldsOnlyText(m_file))
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーを読み込めません: ") + m_file);
    return RegStatus::Ok;
}

bool RegistryKey::exists() const
{
    return !m_file.isEmpty() && (QFileInfo(m_file).isFile() || QFileInfo(m_folder).isDir());
}

RegStatus RegistryKey::open() const
{
    if (m_file.isEmpty())
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーの名前が正しくありません: ") + m_path);
    const QFileInfo file(m_file);
    if (file.isFile()) {
        if (!file.isReadable())
            return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーにアクセスできません: ") + m_file);
        return RegStatus::Ok;
    }
    if (QFileInfo(m_folder).isDir())
        return RegStatus::Ok;
    // A folder on the way that exists but cannot be searched hides whether the key is there.
    const QString top = registryRootFolder(m_root);
    QString folder = file.absolutePath();
    // Climbs to the nearest folder that can be seen and judges by that one. For A\B\C with A not
    // searchable, A/B does not show as a folder, the walk reaches A, and the answer is
    // AccessDenied. If the nearest folder is readable and searchable, the key is really missing.
    while (folder.startsWith(top)) {
        const QFileInfo info(folder);
        if (info.isDir()) {
            if (!info.isReadable() || !info.isExecutable())
                return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーにアクセスできません: ") + folder);
            break;
        }
        // The top of the file system is its own parent; without this test the walk would not end
        // there.
        const QString up = info.path();
        if (up == folder)
            break;
        folder = up;
    }
    return fail(RegStatus::NotFound, QStringLiteral("レジストリキーがありません: ") + m_path);
}

RegStatus RegistryKey::create()
{
    if (m_file.isEmpty())
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーの名前が正しくありません: ") + m_path);
    // A key that so far is only a folder of subkeys does not stop here and gets its file below.
    if (QFileInfo(m_file).isFile())
        return RegStatus::Ok;
    const QString folder = QFileInfo(m_file).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーを作成できません: ") + m_file);
    QFile file(m_file);
    // Append keeps the content should another process have created the file since the test above;
    // plain WriteOnly would empty it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        const RegStatus status =
            file.error() == QFileDevice::PermissionsError ? RegStatus::AccessDenied : RegStatus::Failed;
        return fail(status, QStringLiteral("レジストリキーを作成できません: ") + m_file + QStringLiteral(" (") +
                                file.errorString() + QLatin1Char(')'));
    }
    return RegStatus::Ok;
}

RegStatus RegistryKey::readString(const QString& name, QString& text) const
{
    if (const RegStatus s = checkName(name); s != RegStatus::Ok)
        return s;
    const QFileInfo info(m_file);
    // A key that exists only as a folder has no values, so this is NotFound for it as well.
    if (!info.exists())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + name);
    if (!info.isReadable())
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーにアクセスできません: ") + m_file);

    if (const RegStatus s = checkText(); s != RegStatus::Ok)
        return s;
    QSettings settings(m_file, QSettings::IniFormat);
    // QSettings may reuse what this process already loaded from the file; sync brings in changes
    // made by other processes.
    settings.sync();
    if (settings.status() == QSettings::AccessError)
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーにアクセスできません: ") + m_file);
    if (settings.status() == QSettings::FormatError)
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーを読み込めません: ") + m_file);
    const QString stored = storedName(settings, name);
    if (stored.isEmpty())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + name);
    // A value stored as empty text gives Ok with an empty string, which keeps it apart from a
    // missing one.
    text = textForm(settings.value(stored));
    return RegStatus::Ok;
}

RegStatus RegistryKey::writeVariant(const QString& name, const QVariant& value)
{
    if (const RegStatus s = checkName(name); s != RegStatus::Ok)
        return s;
    // The folder alone is enough for the key to exist, so the file may still be missing here and
    // the test for writing applies only when it is there.
    if (!exists())
        return fail(RegStatus::NotFound, QStringLiteral("レジストリキーがありません: ") + m_path);
    const QFileInfo info(m_file);
    if (info.exists() && !info.isWritable())
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーに書き込めません: ") + m_file);

    if (const RegStatus s = checkText(); s != RegStatus::Ok)
        return s;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.sync();
    // Removal comes before setValue, as it would otherwise take the new value too. Writing "Port"
    // where the file has "port" and "PORT" leaves a single "Port".
    removeAllCasings(settings, name);
    settings.setValue(name, value);
    // setValue reports nothing itself; the status after this sync tells whether the file was
    // written.
    settings.sync();
    if (settings.status() == QSettings::AccessError)
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーに書き込めません: ") + m_file);
    if (settings.status() != QSettings::NoError)
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーに書き込めません: ") + m_file);
    return RegStatus::Ok;
}

RegStatus RegistryKey::writeString(const QString& name, const QString& text)
{
    return writeVariant(name, QVariant(text));
}

RegStatus RegistryKey::writeNumber(const QString& name, qint32 number)
{
    // Stored as plain decimal digits, so readString gives -15 back as "-15".
    return writeVariant(name, QVariant(static_cast<int>(number)));
}

RegStatus RegistryKey::deleteValue(const QString& name)
{
    if (const RegStatus s = checkName(name); s != RegStatus::Ok)
        return s;
    if (!QFileInfo(m_file).isFile())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + name);
    if (const RegStatus s = checkText(); s != RegStatus::Ok)
        return s;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.sync();
    // Removing a missing key is no error for QSettings, so absence has to be found out beforehand.
    if (storedName(settings, name).isEmpty())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + name);
    removeAllCasings(settings, name);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return fail(settings.status() == QSettings::AccessError ? RegStatus::AccessDenied : RegStatus::Failed,
                    QStringLiteral("レジストリキーに書き込めません: ") + m_file);
    return RegStatus::Ok;
}

RegStatus RegistryKey::renameValue(const QString& from, const QString& to)
{
    if (const RegStatus s = checkName(from); s != RegStatus::Ok)
        return s;
    if (const RegStatus s = checkName(to); s != RegStatus::Ok)
        return s;
    if (!QFileInfo(m_file).isFile())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + from);
    if (const RegStatus s = checkText(); s != RegStatus::Ok)
        return s;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.sync();
    const QString stored = storedName(settings, from);
    if (stored.isEmpty())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + from);
    // The value is held before anything is removed, and set last. Renaming "port" to "Port"
    // depends on this order: the old entry goes, no other casing is left to remove, and then
    // "Port" is written. It stays a QVariant, so a list is not turned into text.
    const QVariant value = settings.value(stored);
    settings.remove(stored);
    removeAllCasings(settings, to);
    settings.setValue(to, value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return fail(settings.status() == QSettings::AccessError ? RegStatus::AccessDenied : RegStatus::Failed,
                    QStringLiteral("レジストリキーに書き込めません: ") + m_file);
    return RegStatus::Ok;
}

RegStatus RegistryKey::valueNames(QStringList& names) const
{
    if (m_file.isEmpty())
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーの名前が正しくありません: ") + m_path);
    if (!exists())
        return fail(RegStatus::NotFound, QStringLiteral("レジストリキーがありません: ") + m_path);
    // From here on the caller's list is empty unless the read succeeds; the failures above leave
    // it as it was. A key with only a folder returns Ok with no names.
    names.clear();
    const QFileInfo info(m_file);
    if (!info.exists())
        return RegStatus::Ok;
    if (!info.isReadable())
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーにアクセスできません: ") + m_file);
    if (const RegStatus s = checkText(); s != RegStatus::Ok)
        return s;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return fail(settings.status() == QSettings::AccessError ? RegStatus::AccessDenied : RegStatus::Failed,
                    QStringLiteral("レジストリキーを読み込めません: ") + m_file);
    names = settings.childKeys();
    return RegStatus::Ok;
}

RegStatus RegistryKey::deleteTree()
{
    if (m_file.isEmpty())
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーの名前が正しくありません: ") + m_path);
    if (!exists())
        return fail(RegStatus::NotFound, QStringLiteral("レジストリキーがありません: ") + m_path);
    const QString parent = QFileInfo(m_file).absolutePath();
    // removeRecursively tells only that it failed, so the status is chosen from the parent folder:
    // deleting an entry needs write access to the folder that holds it.
    const RegStatus refused = QFileInfo(parent).isWritable() ? RegStatus::Failed : RegStatus::AccessDenied;

    // Subkeys go first. A failure here leaves the key's own file and values in place, though some
    // subkeys may already be gone.
    if (QFileInfo(m_folder).isDir() && !QDir(m_folder).removeRecursively())
        return fail(refused, QStringLiteral("レジストリキーを削除できません: ") + m_folder);
    if (QFileInfo(m_file).isFile()) {
        QFile file(m_file);
        if (!file.remove())
            return fail(file.error() == QFileDevice::PermissionsError ? RegStatus::AccessDenied : refused,
                        QStringLiteral("レジストリキーを削除できません: ") + m_file);
    }
    // The lock file QSettings leaves beside the file belongs to the key too.
    QFile::remove(m_file + QStringLiteral(".lock"));
    return RegStatus::Ok;
}

} // namespace KestrelApp::Platform
