#include "service/TransportOptions.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace KestrelApp::TransportOptions {

namespace {

// The bundle is rebuilt only when the configured file (or its content) changes.
struct TrustCache
{
    QByteArray extraPath;
    QDateTime extraModified;
    qint64 extraSize = -1;
    QByteArray bundle;
    QString bundleFile;
};

TrustCache& trustCache()
{
    static TrustCache cache;
    return cache;
}

int abortHook(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* flag = static_cast<const std::atomic<bool>*>(clientp);
    return (flag && flag->load()) ? 1 : 0;
}

} // namespace

QString systemCaFile()
{
    static const QString path = [] {
        QString found;
        if (CURL* probe = curl_easy_init()) {
            char* caInfo = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &caInfo) == CURLE_OK && caInfo && *caInfo)
                found = QFile::decodeName(caInfo);
            curl_easy_cleanup(probe);
        }
        if (found.isEmpty() || !QFileInfo::exists(found))
            found = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
        return found;
    }();
    return path;
}

QByteArray extraTrustBundle()
{
    const QByteArray extraPath = qgetenv("TESSELA_CA_FILE");
    TrustCache& cache = trustCache();
    if (extraPath.isEmpty()) {
        cache = TrustCache();
        return {};
    }
    const QFileInfo info(QFile::decodeName(extraPath));
    if (cache.extraPath == extraPath && cache.extraModified == info.lastModified() && cache.extraSize == info.size())
        return cache.bundle;

    QByteArray bundle;
    QFile system(systemCaFile());
    if (system.open(QIODevice::ReadOnly))
        bundle = system.readAll();
    if (!bundle.isEmpty() && !bundle.endsWith('\n'))
        bundle.append('\n');
    QFile extra(info.filePath());
    if (extra.open(QIODevice::ReadOnly))
        bundle.append(extra.readAll());

    cache.extraPath = extraPath;
    cache.extraModified = info.lastModified();
    cache.extraSize = info.size();
    cache.bundle = bundle;
    cache.bundleFile.clear();
    return bundle;
}

QString extraTrustFile()
{
    const QByteArray bundle = extraTrustBundle();
    if (bundle.isEmpty())
        return {};
    TrustCache& cache = trustCache();
    const QString folder = Platform::runtimeDir();
    if (!cache.bundleFile.isEmpty() && cache.bundleFile.startsWith(folder + QLatin1Char('/')) &&
        QFileInfo::exists(cache.bundleFile))
        return cache.bundleFile;

    const QByteArray digest = QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex().left(16);
    const QString path = Platform::joinPath(folder, QStringLiteral("tessela-trust-%1.pem").arg(QLatin1String(digest)));
    if (!QFileInfo::exists(path)) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bundle) != bundle.size() || !file.commit())
            return {};
    }
    cache.bundleFile = path;
    return path;
}

Handle::Handle() : curl(curl_easy_init())
{
    errorBuffer[0] = '\0';
}

Handle::~Handle()
{
    if (curl)
        curl_easy_cleanup(curl);
}

void applyCommon(CURL* curl, char* errorBuffer, const std::atomic<bool>* abortFlag)
{
    errorBuffer[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Trust comes from one bundle file holding the whole system store (plus the extra CA). Without a CA folder
    // beside it, libcurl keeps the parsed store between connections instead of parsing ~150 certificates per
    // connection. Where no system bundle file exists, libcurl's own defaults (its CA folder) stay in place.
    const bool systemBundle = QFileInfo(systemCaFile()).isReadable();
    const QString trustFile = extraTrustFile();
    const QByteArray bundle = trustFile.isEmpty() ? extraTrustBundle() : QByteArray();
    if (!trustFile.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(trustFile).constData());
        if (systemBundle)
            curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    } else if (!bundle.isEmpty()) {
        curl_blob blob{const_cast<char*>(bundle.constData()), static_cast<size_t>(bundle.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    } else if (systemBundle) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(systemCaFile()).constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, StallBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortHook);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abortFlag));
}

int perform(Handle& handle, QString& lastError)
{
    int code = curl_easy_perform(handle.curl);
    if (code != CURLE_OK) {
        lastError = errorText(code, handle.errorBuffer);
    } else {
        long status = 0;
        curl_easy_getinfo(handle.curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400) {
            code = static_cast<int>(status);
            lastError = QStringLiteral("HTTP %1").arg(status);
        }
    }
    return code;
}

QString errorText(int code, const char* errorBuffer)
{
    if (errorBuffer && *errorBuffer)
        return QString::fromLocal8Bit(errorBuffer);
    return QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(code)));
}

} // namespace KestrelApp::TransportOptions
