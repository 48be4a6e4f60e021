#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>

namespace TesselaTest {

// Gives one test its own HOME, XDG folders, program folder, machine-wide config folder and runtime folder,
// and puts the previous environment back afterwards.
class ScopedTestEnv
{
public:
    ScopedTestEnv();
    ~ScopedTestEnv();
    ScopedTestEnv(const ScopedTestEnv&) = delete;
    ScopedTestEnv& operator=(const ScopedTestEnv&) = delete;

    QString root() const { return m_dir.path(); }
    QString home() const;
    QString programDir() const;
    QString configDir() const;
    QString dataDir() const;
    QString runtimeDir() const;
    QString machineConfigDir() const;

    // Sets a variable for the life of this object.
    void set(const char* name, const QString& value);
    // Removes a variable for the life of this object.
    void unset(const char* name);

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::pair<bool, QByteArray>> m_saved;
};

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes a whole file, creating its folder; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace TesselaTest
