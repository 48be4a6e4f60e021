#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace KestrelApp::Platform {

// A named mutex of this user's session: a lock file in the runtime folder. Held by at most one process at a
// time; the lock of a process that died is taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString& name = QStringLiteral("Tessela_alesseT"));
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the mutex without waiting; true when this object holds it now (also when it held it already).
    bool tryAcquire();
    // Gives the mutex back; nothing when it is not held.
    void release();
    bool isHeld() const { return m_held; }
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};

} // namespace KestrelApp::Platform
