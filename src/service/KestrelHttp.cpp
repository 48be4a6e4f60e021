/*
 * Sends POST requests over one libcurl handle that is kept between calls. The body and target set
 * beforehand stay in force until ResetHeaders(), and Post() runs the transfer while writeBody()
 * stores the answer in memory, or in a local file with its first part also in memory. Post() then
 * tells a stored attachment, an answer of the service and a failed transfer apart, and rolls the
 * file back unless it holds an attachment.
 */
#include "service/KestrelHttp.h"

#include "platform/Clock.h"
#include "service/ServiceJson.h"
#include "service/TransportOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace KestrelApp {

struct KestrelHttp::Impl : TransportOptions::Handle
{
    explicit Impl(const std::atomic<bool>* abortFlag) : guard(abortFlag) {}

    TransportOptions::Guard guard;
};

namespace {

struct WriteTarget
{
    QByteArray* buffer;
    int file;
    TransportOptions::Guard* guard;
    // errno of a failed write to the file; 0 while none failed.
    int writeError = 0;
};

size_t writeBody(char* data, size_t size, size_t count, void* userdata)
{
    auto* target = static_cast<WriteTarget*>(userdata);
    const size_t bytes = size * count;
    if (!target->guard->take(static_cast<qint64>(bytes)))
        return 0; // libcurl ends the transfer with a write error
    if (target->file < 0) {
        target->buffer->append(data, static_cast<qsizetype>(bytes));
        return bytes;
    }
    const qint64 room = target->guard->limits().keptBytes - target->buffer->size();
    // The file gets the whole block, the buffer just what still fits: with a limit of 100, 90
    // bytes kept and 50 arriving, 10 are appended.
    if (room > 0)
        target->buffer->append(data, static_cast<qsizetype>(std::min<qint64>(room, static_cast<qint64>(bytes))));
    size_t done = 0;
    // write() may take fewer bytes than offered or be interrupted by a signal, so it is repeated
    // until the block is out.
    while (done < bytes) {
        const ssize_t n = ::write(target->file, data + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno; ENOSPC keeps writeError non-zero, which is how
            // Post() recognises a local failure.
            target->writeError = n < 0 ? errno : ENOSPC;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    return bytes;
}

} // namespace

KestrelHttp::KestrelHttp() : m_impl(std::make_unique<Impl>(&m_abort)) {}

KestrelHttp::~KestrelHttp() = default;

void KestrelHttp::Interrupt()
{
    // Counts for the running request only, as Post() clears the flag when it starts.
    m_abort.store(true);
}

void KestrelHttp::ResetHeaders()
{
    m_contentType.clear();
    m_postData.clear();
    // A negative descriptor means no file: the answer then goes to memory alone.
    m_localFile = -1;
    m_kind.reset();
}

void KestrelHttp::SetPostData(const char* data, int length)
{
    m_postData = (data && length > 0) ? QByteArray(data, length) : QByteArray();
}

int KestrelHttp::Post(const QByteArray& url)
{
    m_lastError.clear();
    m_abort.store(false);
    CURL* curl = m_impl->curl();
    if (!curl) {
        m_lastError = QStringLiteral("HTTPS client could not be created");
        return CURLE_FAILED_INIT;
    }

    m_bodyInFile = false;
    m_localWriteFailed = false;
    const bool toFile = m_localFile >= 0;
    // Remembers where this answer begins in the file. A descriptor that cannot seek, such as a
    // pipe, is refused before anything is sent, since it could not be rolled back.
    const off_t start = toFile ? ::lseek(m_localFile, 0, SEEK_CUR) : 0;
    if (start < 0) {
        m_lastError = QStringLiteral("cannot write the local file");
        return CURLE_WRITE_ERROR;
    }
    WriteTarget target{&m_transfer, m_localFile, &m_impl->guard};
    m_impl->guard.begin(transferLimits(m_kind.value_or(toFile ? TransferKind::Attachment : TransferKind::Answer)));

    // Resetting keeps the open connection, so consecutive requests reuse it.
    curl_easy_reset(curl);
    // Must follow the reset, which clears all options.
    TransportOptions::applyCommon(curl, m_impl->errorBuffer, &m_impl->guard);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_postData.size()));
    // libcurl does not copy this data, so m_postData must stay unchanged until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_postData.constData());
    curl_slist* headers = nullptr;
    if (!m_contentType.isEmpty())
        headers = curl_slist_append(headers, ("Content-Type: " + m_contentType).constData());
    // The empty value removes the header, so libcurl does not wait for a "100 Continue" before a
    // larger body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);

    int code = TransportOptions::perform(*m_impl, m_impl->guard, m_lastError);
    if (code != 0 && target.writeError != 0) {
        m_localWriteFailed = true;
        m_lastError =
            QStringLiteral("cannot write the local file: ") + QString::fromLocal8Bit(std::strerror(target.writeError));
    }
    // The handle outlives this call but the list and target do not, so it must let go of them
    // first.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_slist_free_all(headers);

    // An error status whose body is a JSON object is still the service's answer (a refusal, "System Busy");
    // that body is never an attachment, and any other error answer stays a failed transfer.
    const bool answeredWithError = code >= FirstErrorStatus && ServiceJson::isObject(m_transfer);
    if (toFile) {
        m_bodyInFile = code == 0 && !answeredWithError;
        // Cuts back to the start of this answer, not to zero: if it began at 100 and 300 bytes
        // came, the file ends at 100 again.
        if (!m_bodyInFile && ::ftruncate(m_localFile, start) == 0)
            ::lseek(m_localFile, start, SEEK_SET);
    }
    // The caller gets 0 and finds the refusal in m_transfer; m_bodyInFile stays false, which sets
    // it apart from a stored attachment.
    if (answeredWithError) {
        code = 0;
        m_lastError.clear();
    }
    return code;
}

void KestrelHttp::DoEvents()
{
    Platform::Clock::current().processEvents();
}

} // namespace KestrelApp
