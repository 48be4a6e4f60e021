/*
 * Builds a throwaway folder tree for one test and points the environment variables for home, XDG,
 * program and machine config folders into it. Each change goes through set or unset, which keep
 * the value found before the first change; the destructor puts those values back. Two file helpers
 * at the end read and write whole files for the tests.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TesselaTest {

ScopedTestEnv::ScopedTestEnv()
{
    QDir root(m_dir.path());
    for (const char* sub : {"home", "program", "config", "data", "cache", "runtime", "machine"})
        root.mkpath(QLatin1String(sub));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The program keeps its log and status file beside itself only in a folder nobody else may write, whatever
    // the umask the tests run under.
    QFile::setPermissions(programDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    set("HOME", home());
    set("XDG_CONFIG_HOME", configDir());
    set("XDG_DATA_HOME", dataDir());
    set("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")));
    set("XDG_RUNTIME_DIR", runtimeDir());
    set("TESSELA_PROGRAM_DIR", programDir());
    set("TESSELA_MACHINE_CONFIG_DIR", machineConfigDir());
}

ScopedTestEnv::~ScopedTestEnv()
{
    // Runs before the temporary folder member is destroyed. A variable that was unset is removed
    // again, not left set to an empty text.
    for (const auto& [name, previous] : m_saved) {
        if (previous.first)
            qputenv(name.constData(), previous.second);
        else
            qunsetenv(name.constData());
    }
}

QString ScopedTestEnv::home() const { return m_dir.filePath(QStringLiteral("home")); }
QString ScopedTestEnv::programDir() const { return m_dir.filePath(QStringLiteral("program")); }
QString ScopedTestEnv::configDir() const { return m_dir.filePath(QStringLiteral("config")); }
QString ScopedTestEnv::dataDir() const { return m_dir.filePath(QStringLiteral("data")); }
QString ScopedTestEnv::runtimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }
QString ScopedTestEnv::machineConfigDir() const { return m_dir.filePath(QStringLiteral("machine")); }

void ScopedTestEnv::set(const char* name, const QString& value)
{
    const QByteArray key(name);
    // Only the first change of a name saves its value. Setting HOME again in a test must not
    // replace the saved original with the test's own folder.
    if (m_saved.find(key) == m_saved.end())
        m_saved[key] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    qputenv(name, value.toLocal8Bit());
}

void ScopedTestEnv::unset(const char* name)
{
    const QByteArray key(name);
    if (m_saved.find(key) == m_saved.end())
        m_saved[key] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    qunsetenv(name);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file look the same to the caller.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening a file for writing does not create its parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace TesselaTest
