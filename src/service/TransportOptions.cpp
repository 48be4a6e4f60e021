#include "service/TransportOptions.h"

#include "platform/AtomicFile.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "service/Transport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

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

int progressHook(void* clientp, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* guard = static_cast<Guard*>(clientp);
    return guard->keepGoing(downloaded, uploaded) ? 0 : 1;
}

// A path libcurl was built to use, as it reports it; empty when it reports none.
QString builtInPath(CURLINFO info)
{
    QString found;
    if (CURL* probe = curl_easy_init()) {
        char* path = nullptr;
        if (curl_easy_getinfo(probe, info, &path) == CURLE_OK && path && *path)
            found = QFile::decodeName(path);
        curl_easy_cleanup(probe);
    }
    return found;
}

// A name OpenSSL looks a subject up by: <8 hex digits of its hash>.<n>.
bool isHashedName(const QString& name)
{
    const auto hex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    return name.size() >= 10 && name.at(8) == u'.' && name.at(9) >= u'0' && name.at(9) <= u'9' &&
           std::all_of(name.begin(), name.begin() + 8, hex);
}

} // namespace

QString systemCaFile()
{
    static const QString path = [] {
        const QString found = builtInPath(CURLINFO_CAINFO);
        return found.isEmpty() || !QFileInfo::exists(found) ? QStringLiteral("/etc/ssl/certs/ca-certificates.crt")
                                                            : found;
    }();
    return path;
}

QString systemCaFolder()
{
    static const QString path = [] {
        QString found = builtInPath(CURLINFO_CAPATH);
        if (found.isEmpty())
            found = QStringLiteral("/etc/ssl/certs");
        QDirIterator entries(found, QDir::Files);
        while (entries.hasNext()) {
            if (isHashedName(entries.next().section(QLatin1Char('/'), -1)))
                return found;
        }
        return QString();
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
    if (folder.isEmpty())
        return {};
    if (!cache.bundleFile.isEmpty() && cache.bundleFile.startsWith(folder + QLatin1Char('/')) &&
        QFileInfo::exists(cache.bundleFile))
        return cache.bundleFile;

    const QByteArray digest = QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex().left(16);
    const QString path = Platform::joinPath(folder, QStringLiteral("tessela-trust-%1.pem").arg(QLatin1String(digest)));
    // A file found under that name is trusted only when it holds exactly what would be written: anything else
    // (planted while the folder stood open, or damaged) is replaced.
    QByteArray existing;
    QString unused;
    if (!Platform::readOwnUnsharedFile(path, bundle.size(), &existing, &unused) || existing != bundle) {
        QString error;
        if (!Platform::replaceFileAtomically(path, bundle, 0600, &error))
            return {};
    }
    cache.bundleFile = path;
    return path;
}

Handle::Handle()
{
    errorBuffer[0] = '\0';
}

Handle::~Handle()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

CURL* Handle::curl()
{
    if (!m_made) {
        m_made = true;
        m_curl = curl_easy_init();
    }
    return m_curl;
}

void Guard::begin(const TransferLimits& limits)
{
    m_limits = limits;
    m_started = std::chrono::steady_clock::now();
    m_taken = 0;
    m_breach = Breach::None;
}

bool Guard::take(qint64 bytes)
{
    m_taken += bytes;
    if (m_taken <= m_limits.maxBytes)
        return true;
    m_breach = Breach::TooLarge;
    return false;
}

bool Guard::keepGoing(qint64 downloaded, qint64 uploaded)
{
    if ((m_abortFlag && m_abortFlag->load()) || TransfersEnded())
        return false;
    if (m_limits.minBytesPerSecond <= 0)
        return true;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started).count();
    if (elapsed < static_cast<qint64>(m_limits.graceSeconds) * 1000)
        return true;
    if ((downloaded + uploaded) * 1000 >= m_limits.minBytesPerSecond * elapsed)
        return true;
    m_breach = Breach::TooSlow;
    return false;
}

QString Guard::breachText() const
{
    switch (m_breach) {
    case Breach::None:
        break;
    case Breach::TooLarge:
        return QStringLiteral("the answer is larger than %1 bytes").arg(m_limits.maxBytes);
    case Breach::TooSlow:
        return QStringLiteral("the transfer is slower than %1 bytes a second").arg(m_limits.minBytesPerSecond);
    }
    return {};
}

namespace {

void applyTrust(CURL* curl)
{
    // The progress window fetches its page beside the window thread's requests: the cache is theirs in turn.
    static std::mutex cacheLock;
    const std::lock_guard<std::mutex> held(cacheLock);
    // The system's trust comes from its CA folder where it has one: a connection reads only the certificates its
    // chain names, found by subject hash, instead of the ~150 of the bundle file, which would otherwise stay
    // parsed in memory (close to 1 MB) for the program's whole run. An extra CA, when configured, is a file of its
    // own beside the folder.
    const QString systemFolder = systemCaFolder();
    if (!systemFolder.isEmpty()) {
        // An extra file that cannot be read leaves the system's trust alone, as in the bundle below.
        const QByteArray extraPath = qgetenv("TESSELA_CA_FILE");
        const bool extra = !extraPath.isEmpty() && QFileInfo(QFile::decodeName(extraPath)).isReadable();
        curl_easy_setopt(curl, CURLOPT_CAPATH, QFile::encodeName(systemFolder).constData());
        curl_easy_setopt(curl, CURLOPT_CAINFO, extra ? extraPath.constData() : nullptr);
        return;
    }
    // Otherwise from one bundle file holding the whole system store (plus the extra CA). Without a CA folder
    // beside it, libcurl keeps the parsed store between connections instead of parsing ~150 certificates per
    // connection. Where no system bundle file exists either, libcurl's own defaults stay in place.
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
}

} // namespace

void applyCommon(CURL* curl, char* errorBuffer, Guard* guard)
{
    errorBuffer[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    applyTrust(curl);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, StallBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    const TransferLimits& limits = guard->limits();
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadlineSeconds) * 1000L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressHook);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, guard);
}

int perform(Handle& handle, const Guard& guard, QString& lastError)
{
    if (TransfersEnded()) {
        lastError = QStringLiteral("the program is ending: no request is made");
        return CURLE_ABORTED_BY_CALLBACK;
    }
    int code = curl_easy_perform(handle.curl());
    if (code == CURLE_FILESIZE_EXCEEDED) {
        // Announced beyond the cap: refused before any of it arrives.
        lastError = QStringLiteral("the answer is larger than %1 bytes").arg(guard.limits().maxBytes);
    } else if (code != CURLE_OK) {
        const QString breach = guard.breachText();
        lastError = breach.isEmpty() ? errorText(code, handle.errorBuffer) : breach;
    } else {
        long status = 0;
        curl_easy_getinfo(handle.curl(), CURLINFO_RESPONSE_CODE, &status);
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
