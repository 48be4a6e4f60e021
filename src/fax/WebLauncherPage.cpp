/*
 * Writes a small redirecting page for a browser to open and deletes it after it has been read.
 * Write clears away older pages, creates and fills a new file, and then sets m_path and m_watch;
 * the watch's signals stop and start m_servedTimer, whose timeout calls Remove. Remove undoes all
 * three and may be called at any time, with or without a current page.
 */
#include "fax/WebLauncherPage.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/XmlPaths.h"
#include "platform/FileReadWatch.h"
#include "platform/OpenedFolder.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace KestrelApp {

namespace {

// Counted from the end of the latest read: with a read done at 1 s the page goes at 11 s, but a
// reader that opens it at 5 s stops the countdown, and its own end starts a full one.
constexpr int kServedGraceMs = 10000;
const QString kPrefix = QStringLiteral("WebKestrel-");
const QString kSuffix = QStringLiteral(".html");

void logError(const QString& text)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("WebLauncherPage"), text, false);
}

[[noreturn]] void fail(const QString& text)
{
    // The text travels in the local 8-bit encoding, so whoever catches this must decode what() the
    // same way.
    throw std::runtime_error(text.toLocal8Bit().toStdString());
}

} // namespace

WebLauncherPage::WebLauncherPage(QObject* parent) : QObject(parent), m_servedTimer(new QTimer(this))
{
    m_servedTimer->setSingleShot(true);
    m_servedTimer->setInterval(kServedGraceMs);
    connect(m_servedTimer, &QTimer::timeout, this, &WebLauncherPage::Remove);
}

WebLauncherPage::~WebLauncherPage()
{
    Remove();
}

QString WebLauncherPage::Folder()
{
    return Platform::joinPath(XmlPaths::documentsDir(), QStringLiteral("My Tessela/web"));
}

QByteArray WebLauncherPage::Content(const QString& address)
{
    // Escaping keeps a quote in the address from ending the attribute, and the browser turns the
    // escaped ampersand between C1 and C2 back into a plain one.
    const QByteArray href = address.toHtmlEscaped().toUtf8();
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta http-equiv=\"refresh\" content=\"0;url=" +
           href +
           "\">\n<title>WebKestrel</title></head>\n"
           "<body><p><a href=\"" +
           href + "\">WebKestrel</a></p></body></html>\n";
}

QString WebLauncherPage::Write(const QString& address)
{
    // Must come before m_path and m_watch are set anew: it also stops the old page's countdown,
    // which would otherwise delete the new page.
    Remove();
    RemoveLeftovers();
    const QString folder = Folder();
    QString error;
    const Platform::OpenedFolder web = Platform::OpenedFolder::makePath(QFileInfo(folder).path(), &error)
                                           .privateChild(QFileInfo(folder).fileName(), &error);
    if (!web.isOpen()) {
        logError(error);
        fail(QStringLiteral("フォルダを作成できませんでした。\n") + folder);
    }

    // A fresh name, created 0600 by this program alone, never an entry that was there already.
    QString name;
    const int fd = web.createUniqueFile(kPrefix, kSuffix, &name, &error);
    if (fd < 0)
        fail(QStringLiteral("ファイルを作成できませんでした。\n") + error);
    const QString path = web.filePath(name);
    const QByteArray content = Content(address);
    qint64 done = 0;
    // write may take less than it was given: if 150 of 400 bytes go out, the next turn offers the
    // other 250. An interrupted call is repeated, and a result of 0 counts as an I/O error so that
    // the loop ends.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
            break;
        }
        done += n;
    }
    // A write error may show up only at close. Setting done to -1 sends that case into the
    // clean-up below; after a failed write the first error is kept.
    if (::close(fd) != 0 && done == content.size()) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        done = -1;
    }
    if (done != content.size()) {
        // Removal gets a string of its own so that the message still tells why the writing failed.
        QString ignored;
        web.removeFile(name, &ignored);
        fail(QStringLiteral("ファイルを書き込めませんでした。\n") + error);
    }
    m_path = path;
    m_watch = new Platform::FileReadWatch(path, this);
    connect(m_watch, &Platform::FileReadWatch::opened, m_servedTimer, &QTimer::stop);
    connect(m_watch, &Platform::FileReadWatch::readDone, m_servedTimer, qOverload<>(&QTimer::start));
    return path;
}

void WebLauncherPage::Remove()
{
    m_servedTimer->stop();
    if (m_watch) {
        // The watch lives on until the event loop deletes it, so its signals are cut here; a late
        // readDone would start the countdown for a page written since.
        m_watch->deleteLater();
        m_watch->disconnect(this);
        m_watch->disconnect(m_servedTimer);
        m_watch = nullptr;
    }
    if (m_path.isEmpty())
        return;
    QString error;
    if (!Platform::OpenedFolder::removeFileAt(m_path, &error))
        logError(QStringLiteral("cannot remove ") + m_path + QStringLiteral(": ") + error);
    // Forgotten even when the deletion failed; RemoveLeftovers tries such a file again at the next
    // Write.
    m_path.clear();
}

void WebLauncherPage::SetServedGraceMs(int milliseconds)
{
    m_servedTimer->setInterval(milliseconds);
}

void WebLauncherPage::RemoveLeftovers()
{
    if (!QFileInfo(Folder()).isDir())
        return;
    QString error;
    const Platform::OpenedFolder folder = Platform::OpenedFolder::openShared(Folder(), false, &error);
    if (!folder.isOpen()) {
        logError(QStringLiteral("cannot open ") + Folder() + QStringLiteral(": ") + error);
        return;
    }
    for (const QString& name : folder.regularFiles()) {
        if (name.startsWith(kPrefix) && name.endsWith(kSuffix) && !folder.removeFile(name, &error))
            logError(QStringLiteral("cannot remove ") + folder.filePath(name) + QStringLiteral(": ") + error);
    }
}

} // namespace KestrelApp
