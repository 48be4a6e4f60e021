#include "fax/WebLauncherPage.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/XmlPaths.h"
#include "platform/FileReadWatch.h"
#include "platform/OpenedFolder.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <stdexcept>

namespace KestrelApp {

namespace {

constexpr int kServedGraceMs = 10000;
const QString kPrefix = QStringLiteral("WebKestrel-");
const QString kSuffix = QStringLiteral(".html");

void logError(const QString& text)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("WebLauncherPage"), text, false);
}

[[noreturn]] void fail(const QString& text)
{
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
    Remove();
    RemoveLeftovers();
    const QString folder = Folder();
    if (!Platform::OpenedFolder::makePath(QFileInfo(folder).path(), nullptr).isOpen() ||
        !Platform::makePrivateFolder(folder))
        fail(QStringLiteral("フォルダを作成できませんでした。\n") + folder);

    // A fresh name, created 0600 by this program alone.
    QTemporaryFile file(Platform::joinPath(folder, kPrefix + QStringLiteral("XXXXXX") + kSuffix));
    file.setAutoRemove(false);
    if (!file.open())
        fail(QStringLiteral("ファイルを作成できませんでした。\n") + file.errorString());
    const QString path = file.fileName();
    const QByteArray content = Content(address);
    const bool written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(content) == content.size() && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written) {
        Platform::OpenedFolder::removeFileAt(path, nullptr);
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
    m_path.clear();
}

void WebLauncherPage::SetServedGraceMs(int milliseconds)
{
    m_servedTimer->setInterval(milliseconds);
}

void WebLauncherPage::RemoveLeftovers()
{
    QDir listed(Folder());
    if (!listed.exists())
        return;
    QString error;
    const Platform::OpenedFolder folder = Platform::OpenedFolder::openShared(Folder(), false, &error);
    const QStringList names = listed.entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::System);
    for (const QString& name : names) {
        if (!folder.removeFile(name, &error))
            logError(QStringLiteral("cannot remove ") + listed.filePath(name) + QStringLiteral(": ") + error);
    }
}

} // namespace KestrelApp
