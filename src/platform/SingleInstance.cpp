#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <QLockFile>

namespace KestrelApp::Platform {

namespace {

QString lockPath(const QString& name)
{
    const QString runtime = runtimeDir();
    return runtime.isEmpty() ? QString() : joinPath(runtime, name + QStringLiteral(".lock"));
}

} // namespace

SingleInstance::SingleInstance(const QString& name)
    : m_path(lockPath(name)), m_lock(std::make_unique<QLockFile>(m_path))
{
    // Held for the whole run: only a dead holder makes the lock stale, never its age.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::tryAcquire()
{
    if (m_held)
        return true;
    // Without a private runtime folder there is no place for the lock that others cannot take or fake.
    if (m_path.isEmpty())
        return false;
    // QLockFile removes a lock whose process no longer runs and then takes it.
    m_held = m_lock->tryLock(0);
    return m_held;
}

void SingleInstance::release()
{
    if (!m_held)
        return;
    m_lock->unlock();
    m_held = false;
}

} // namespace KestrelApp::Platform
