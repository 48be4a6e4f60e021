#include "foundation/LogFile.h"

#include "foundation/CommonFuncCls.h"

#include "platform/OpenedFolder.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace KestrelApp::LogFile {

namespace {

int dateNumber(const QDate& date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// Removes every log file of this user last written more than 30 days before now, then the legacy single log file.
void cleanUpLogs(const QString& folder, const QDateTime& now)
{
    const int cutOff = dateNumber(now.addDays(-30).date());
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    const Platform::OpenedFolder opened = Platform::OpenedFolder::open(folder, nullptr);
    for (const QFileInfo& file : files) {
        if (file.ownerId() == ::getuid() && dateNumber(file.lastModified().date()) < cutOff)
            opened.removeFile(file.fileName(), nullptr);
    }
    const QString legacy = Platform::joinPath(QFileInfo(folder).path(), QStringLiteral("TsLog.txt"));
    Platform::OpenedFolder::removeFileAt(legacy, nullptr);
}

// The log folder made when missing (private to this user); false unless it is then a real folder of this user
// that nobody else may write, so no stranger can plant names in it.
bool prepareLogFolder(const QString& folder)
{
    const Platform::OpenedFolder made = Platform::OpenedFolder::makePath(folder, nullptr);
    struct stat info;
    return made.isOpen() && ::fstat(made.fd(), &info) == 0 && S_ISDIR(info.st_mode) && Platform::isOwnUnshared(info);
}

void appendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
}

void putDigits(char16_t* at, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        at[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
}

// "yyyyMMdd"
QString dayName(const QDate& date)
{
    if (date.year() < 1 || date.year() > 9999)
        return date.toString(QStringLiteral("yyyyMMdd"));
    QString text(8, Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(text.data());
    putDigits(at, date.year(), 4);
    putDigits(at + 4, date.month(), 2);
    putDigits(at + 6, date.day(), 2);
    return text;
}

// What the log folder is worked out from besides the file system (Platform::programStateDir): while it is
// unchanged, so is the folder. The program's folder changes only with the variable that overrides it, or before
// the application object exists, while the current folder stands in for it.
QByteArray folderInputs()
{
    QByteArray inputs = qgetenv("TESSELA_PROGRAM_DIR");
    if (inputs.isEmpty() && !QCoreApplication::instance())
        inputs = QFile::encodeName(QDir::currentPath());
    return inputs + '\0' + qgetenv("XDG_STATE_HOME") + '\0' + qgetenv("HOME");
}

class OpenFile
{
public:
    void append(const QDateTime& now, const QByteArray& line)
    {
        const QMutexLocker lock(&m_mutex);
        const qint64 day = now.date().toJulianDay();
        if (m_fd < 0 || day != m_day || !stillInPlace())
            open(now, day);
        if (m_fd >= 0)
            appendAll(m_fd, line);
    }

private:
    // The file found at the path now is the one held open, and the folder is still worked out the same way: a file
    // removed, renamed or replaced by anything else is opened again, through all the checks.
    bool stillInPlace() const
    {
        struct stat info;
        return ::lstat(m_encodedPath.constData(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode &&
               folderInputs() == m_inputs;
    }

    void open(const QDateTime& now, qint64 day)
    {
        close();
        const QByteArray inputs = folderInputs();
        const QString folder = CommonFuncCls::LogFolder();
        if (folder.isEmpty() || !prepareLogFolder(folder))
            return;
        const QString path =
            Platform::joinPath(folder, QStringLiteral("TsLog_") + dayName(now.date()) + QStringLiteral(".txt"));
        if (!QFile::exists(path))
            cleanUpLogs(folder, now);
        const int fd = Platform::openOwnFileForAppend(path);
        struct stat info;
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        m_fd = fd;
        m_day = day;
        m_device = info.st_dev;
        m_inode = info.st_ino;
        m_encodedPath = QFile::encodeName(path);
        m_inputs = inputs;
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QMutex m_mutex;
    int m_fd = -1;
    qint64 m_day = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QByteArray m_encodedPath;
    QByteArray m_inputs;
};

} // namespace

void append(const QDateTime& now, const QByteArray& line)
{
    // Never destroyed: a line may still come from another object's end at the program's exit. The system closes
    // the file with the process.
    static OpenFile* const file = new OpenFile;
    file->append(now, line);
}

QString stamp(const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    if (date.year() < 1 || date.year() > 9999)
        return now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    QString text(19, Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(text.data());
    putDigits(at, date.year(), 4);
    at[4] = u'/';
    putDigits(at + 5, date.month(), 2);
    at[7] = u'/';
    putDigits(at + 8, date.day(), 2);
    at[10] = u' ';
    putDigits(at + 11, time.hour(), 2);
    at[13] = u':';
    putDigits(at + 14, time.minute(), 2);
    at[16] = u':';
    putDigits(at + 17, time.second(), 2);
    return text;
}

} // namespace KestrelApp::LogFile
