#include "platform/Registry.h"

#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "platform/OpenedFolder.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace KestrelApp::Platform {

namespace {

// The stored name that matches without regard to case, or an empty string. Values of subkeys (a "/" in their
// key) are not the key's own.
QString storedName(const QList<IniEntry>& entries, const QString& name)
{
    for (const IniEntry& entry : entries) {
        if (!entry.first.contains(QLatin1Char('/')) && entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.first;
    }
    return {};
}

void removeAllCasings(QList<IniEntry>& entries, const QString& name)
{
    entries.removeIf([&name](const IniEntry& entry) {
        return !entry.first.contains(QLatin1Char('/')) && entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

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
    QStringList names = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!names.isEmpty() && names.first().compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) == 0)
        names.removeFirst();
    if (names.isEmpty())
        return;
    for (const QString& name : names) {
        if (!validComponent(name))
            return;
    }
    QString folder = registryRootFolder(root);
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        folder = joinPath(folder, names[i]);
    m_file = joinPath(folder, names.last() + QStringLiteral(".ini"));
    m_folder = joinPath(folder, names.last());
}

RegStatus RegistryKey::fail(RegStatus status, const QString& text) const
{
    m_error = text;
    return status;
}

RegStatus RegistryKey::checkName(const QString& name) const
{
    if (m_file.isEmpty())
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーの名前が正しくありません: ") + m_path);
    // "/" and "\" would make QSettings store the value in a group.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return fail(RegStatus::Failed, QStringLiteral("レジストリの値の名前が正しくありません: ") + name);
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
    while (folder.startsWith(top)) {
        const QFileInfo info(folder);
        if (info.isDir()) {
            if (!info.isReadable() || !info.isExecutable())
                return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーにアクセスできません: ") + folder);
            break;
        }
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
    if (QFileInfo(m_file).isFile())
        return RegStatus::Ok;
    const QString folder = QFileInfo(m_file).absolutePath();
    QString error;
    const OpenedFolder opened = OpenedFolder::makePath(folder, &error);
    if (!opened.isOpen())
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーを作成できません: ") + error);
    // An empty key: made only when no file of that name has appeared meanwhile (the adapter may make it too).
    NewFile file(opened, QFileInfo(m_file).fileName());
    if (!file.publishNew(fileMode(), true) && !QFileInfo(m_file).isFile()) {
        const bool refused = !QFileInfo(folder).isWritable();
        return fail(refused ? RegStatus::AccessDenied : RegStatus::Failed,
                    QStringLiteral("レジストリキーを作成できません: ") + m_file + QStringLiteral(" (") + file.error() +
                        QLatin1Char(')'));
    }
    return RegStatus::Ok;
}

RegStatus RegistryKey::readString(const QString& name, QString& text) const
{
    if (const RegStatus s = checkName(name); s != RegStatus::Ok)
        return s;
    const QFileInfo info(m_file);
    if (!info.exists())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + name);
    if (!info.isReadable())
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーにアクセスできません: ") + m_file);

    QList<IniEntry> entries;
    switch (readIniFile(m_file, &entries)) {
    case IniRead::AccessDenied:
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーにアクセスできません: ") + m_file);
    case IniRead::FormatError:
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーを読み込めません: ") + m_file);
    case IniRead::Missing:
    case IniRead::Ok:
        break;
    }
    const QString stored = storedName(entries, name);
    if (stored.isEmpty())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + name);
    for (const IniEntry& entry : entries) {
        if (entry.first == stored)
            text = entry.second;
    }
    return RegStatus::Ok;
}

RegStatus RegistryKey::writeVariant(const QString& name, const QVariant& value)
{
    if (const RegStatus s = checkName(name); s != RegStatus::Ok)
        return s;
    if (!exists())
        return fail(RegStatus::NotFound, QStringLiteral("レジストリキーがありません: ") + m_path);
    const QFileInfo info(m_file);
    if (info.exists() && !info.isWritable())
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーに書き込めません: ") + m_file);

    return update([&](QList<IniEntry>& entries) {
        removeAllCasings(entries, name);
        entries.append({name, value.toString()});
        return RegStatus::Ok;
    });
}

mode_t RegistryKey::fileMode() const
{
    struct stat info;
    if (::stat(QFile::encodeName(m_file).constData(), &info) == 0)
        return info.st_mode & 0777;
    // The user's key holds the saved login; the machine's is read by every user.
    return m_root == RegistryRoot::CurrentUser ? 0600 : 0644;
}

RegStatus RegistryKey::update(const std::function<RegStatus(QList<IniEntry>&)>& change)
{
    // The adapter writes into the same file: each change is read, made and written under the file's lock.
    const QFileInfo info(m_file);
    QString error;
    const OpenedFolder folder = OpenedFolder::openShared(info.absolutePath(), false, &error);
    const FileLock lock(folder, info.fileName() + QStringLiteral(".lock"), 10000);
    if (!lock.isLocked())
        return fail(QFileInfo(info.absolutePath()).isWritable() ? RegStatus::Failed : RegStatus::AccessDenied,
                    QStringLiteral("レジストリキーに書き込めません: ") + (folder.isOpen() ? lock.error() : error));
    QList<IniEntry> entries;
    const IniRead read = readIniFile(m_file, &entries);
    if (read == IniRead::AccessDenied)
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーに書き込めません: ") + m_file);
    if (read == IniRead::FormatError)
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーを読み込めません: ") + m_file);
    if (const RegStatus s = change(entries); s != RegStatus::Ok)
        return s;
    if (!writeIniFile(m_file, entries, fileMode(), &error))
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーに書き込めません: ") + error);
    return RegStatus::Ok;
}

RegStatus RegistryKey::writeString(const QString& name, const QString& text)
{
    return writeVariant(name, QVariant(text));
}

RegStatus RegistryKey::writeNumber(const QString& name, qint32 number)
{
    return writeVariant(name, QVariant(static_cast<int>(number)));
}

RegStatus RegistryKey::deleteValue(const QString& name)
{
    if (const RegStatus s = checkName(name); s != RegStatus::Ok)
        return s;
    if (!QFileInfo(m_file).isFile())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + name);
    return update([&](QList<IniEntry>& entries) {
        if (storedName(entries, name).isEmpty())
            return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + name);
        removeAllCasings(entries, name);
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::renameValue(const QString& from, const QString& to)
{
    if (const RegStatus s = checkName(from); s != RegStatus::Ok)
        return s;
    if (const RegStatus s = checkName(to); s != RegStatus::Ok)
        return s;
    if (!QFileInfo(m_file).isFile())
        return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + from);
    return update([&](QList<IniEntry>& entries) {
        const QString stored = storedName(entries, from);
        if (stored.isEmpty())
            return fail(RegStatus::NotFound, QStringLiteral("値がありません: ") + from);
        QString value;
        for (const IniEntry& entry : entries) {
            if (entry.first == stored)
                value = entry.second;
        }
        entries.removeIf([&stored](const IniEntry& entry) { return entry.first == stored; });
        removeAllCasings(entries, to);
        entries.append({to, value});
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::valueNames(QStringList& names) const
{
    if (m_file.isEmpty())
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーの名前が正しくありません: ") + m_path);
    if (!exists())
        return fail(RegStatus::NotFound, QStringLiteral("レジストリキーがありません: ") + m_path);
    names.clear();
    const QFileInfo info(m_file);
    if (!info.exists())
        return RegStatus::Ok;
    if (!info.isReadable())
        return fail(RegStatus::AccessDenied, QStringLiteral("レジストリキーにアクセスできません: ") + m_file);
    QList<IniEntry> entries;
    const IniRead read = readIniFile(m_file, &entries);
    if (read == IniRead::AccessDenied || read == IniRead::FormatError)
        return fail(read == IniRead::AccessDenied ? RegStatus::AccessDenied : RegStatus::Failed,
                    QStringLiteral("レジストリキーを読み込めません: ") + m_file);
    for (const IniEntry& entry : entries) {
        if (!entry.first.contains(QLatin1Char('/')))
            names.append(entry.first);
    }
    return RegStatus::Ok;
}

RegStatus RegistryKey::deleteTree()
{
    if (m_file.isEmpty())
        return fail(RegStatus::Failed, QStringLiteral("レジストリキーの名前が正しくありません: ") + m_path);
    if (!exists())
        return fail(RegStatus::NotFound, QStringLiteral("レジストリキーがありません: ") + m_path);
    const QString parent = QFileInfo(m_file).absolutePath();
    const RegStatus refused = QFileInfo(parent).isWritable() ? RegStatus::Failed : RegStatus::AccessDenied;

    QString error;
    if (QFileInfo(m_folder).isDir() && !OpenedFolder::removeTree(m_folder, &error))
        return fail(refused, QStringLiteral("レジストリキーを削除できません: ") + m_folder);
    const OpenedFolder folder = OpenedFolder::openShared(parent, false, &error);
    const QString name = QFileInfo(m_file).fileName();
    if (QFileInfo(m_file).isFile() && !folder.removeFile(name, &error))
        return fail(refused, QStringLiteral("レジストリキーを削除できません: ") + m_file);
    // The lock file beside the file belongs to the key too.
    if (folder.holds(name + QStringLiteral(".lock")))
        folder.removeFile(name + QStringLiteral(".lock"), nullptr);
    return RegStatus::Ok;
}

} // namespace KestrelApp::Platform
