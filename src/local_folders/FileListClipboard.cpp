/*
 * Translates between lists of local paths and the two clipboard formats a file list can have, one
 * pair of functions working on a mime object and a thin layer applying them to the desktop
 * clipboard.
 */
#include "local_folders/FileListClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace KestrelApp::FileListClipboard {

namespace {

QStringList localFiles(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

QList<QUrl> gnomeUrls(const QMimeData* data)
{
    // "copy" or "cut" on the first line, then one address a line.
    QList<QUrl> urls;
    const QStringList lines = QString::fromUtf8(data->data(GnomeCopiedFiles)).split(QLatin1Char('\n'));
    // Starts at 1 to skip the verb, so cut files are read just like copied ones.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.isEmpty())
            urls << QUrl(line);
    }
    return urls;
}

} // namespace

QMimeData* MakeFileList(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const QString& path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        urls << url;
        // The newline goes before each address, so the data ends without an empty line.
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(GnomeCopiedFiles, gnome);
    return data;
}

QStringList FileList(const QMimeData* data)
{
    if (data == nullptr)
        return {};
    // The URL list wins; the other format is read only when there is none.
    if (data->hasUrls())
        return localFiles(data->urls());
    if (data->hasFormat(GnomeCopiedFiles))
        return localFiles(gnomeUrls(data));
    return {};
}

bool HoldsFileList(const QMimeData* data)
{
    // Tests formats only: a clipboard with nothing but web addresses answers true, yet FileList
    // gives an empty list.
    return data != nullptr && (data->hasUrls() || data->hasFormat(GnomeCopiedFiles));
}

void SetFileList(const QStringList& paths)
{
    QGuiApplication::clipboard()->setMimeData(MakeFileList(paths));
}

QStringList ClipboardFileList()
{
    return FileList(QGuiApplication::clipboard()->mimeData());
}

bool ClipboardHoldsFileList()
{
    return HoldsFileList(QGuiApplication::clipboard()->mimeData());
}

void SetText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace KestrelApp::FileListClipboard
