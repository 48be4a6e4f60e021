// A download into a folder others can write: a co-worker who swaps a link in for the file being written gets
// neither the user's other files written nor their mode changed.
#include "service/httpCovCls.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// Watches a folder like the co-worker's watcher: the moment a hidden file appears in it, the file is deleted
// and a link to the victim takes its name.
class LinkSwapper
{
public:
    LinkSwapper(const QString& folder, const QString& victim)
        : m_folder(QFile::encodeName(folder)), m_victim(QFile::encodeName(victim))
    {
        m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, m_folder.constData(), IN_CREATE) >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~LinkSwapper()
    {
        stop();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool watching() const { return m_thread.joinable(); }
    bool swapped() const { return m_swapped; }

private:
    void run()
    {
        alignas(inotify_event) char buffer[4096];
        while (!m_stop) {
            pollfd wait{m_fd, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || event->name[0] != '.')
                    continue;
                const QByteArray path = m_folder + '/' + event->name;
                if (::unlink(path.constData()) == 0 && ::symlink(m_victim.constData(), path.constData()) == 0) {
                    m_swapped = true;
                    return;
                }
            }
        }
    }

    QByteArray m_folder;
    QByteArray m_victim;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_swapped{false};
};

class DownloadLinks : public ServiceFixture
{
protected:
    DownloadLinks() : ServiceFixture(QStringLiteral("0312345678"), QStringLiteral("pw")) {}
};

mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

TEST_F(DownloadLinks, ALinkSwappedInForTheFileBeingDownloadedIsNeitherWrittenThroughNorChmodded)
{
    const QString id = sim().addMessage(m_tel, SimFolder::Fax, {{"pages", 3}});
    ASSERT_FALSE(id.isEmpty());
    ASSERT_NO_FATAL_FAILURE(login());
    const QString shared = env.root() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const QString victim = env.home() + QStringLiteral("/precious.txt");
    ASSERT_TRUE(writeFile(victim, "precious"));
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);

    LinkSwapper swapper(shared, victim);
    ASSERT_TRUE(swapper.watching());
    const QString wanted = QStringLiteral("MCRF_20261201_0311112222_%1.tif").arg(id);
    QString name = wanted;
    // Whether the download then counts as failed is secondary; what it must not do is.
    client->GetAttachedFileHttp(id.toLatin1(), "", "tif", "recv", shared, name, true);
    swapper.stop();
    ASSERT_TRUE(swapper.swapped());

    EXPECT_EQ(readFile(victim), QByteArray("precious"));
    EXPECT_EQ(modeOf(victim), 0600u);
    EXPECT_FALSE(QFileInfo(shared + QLatin1Char('/') + wanted).isSymLink());
}
