/*
 * Turns the stored parts into a libcurl mime body when Upload runs, and sends it in one blocking
 * POST. AddFileVar and AddFormVar only record names, paths and values, so a missing file shows up
 * in Upload and not before. Reset drops the address, the parts and the error but not the received
 * body; since Upload appends to that buffer, ClearTransferData has to be called between uploads.
 */
#include "service/KestrelWebUpload.h"

#include "service/KestrelHttp.h"
#include "service/ServiceJson.h"
#include "service/TransportOptions.h"

#include <QFile>
#include <QFileInfo>

namespace KestrelApp {

struct KestrelWebUpload::Impl : TransportOptions::Handle
{
    explicit Impl(const std::atomic<bool>* abortFlag) : guard(abortFlag) {}

    TransportOptions::Guard guard;
};

namespace {

struct AnswerTarget
{
    QByteArray* buffer;
    TransportOptions::Guard* guard;
};

size_t collectBody(char* data, size_t size, size_t count, void* userdata)
{
    auto* target = static_cast<AnswerTarget*>(userdata);
    if (!target->guard->take(static_cast<qint64>(size * count)))
        return 0; // libcurl ends the transfer with a write error
    target->buffer->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

} // namespace

// m_abort is declared after m_impl and so is not yet constructed here; only its address may be
// used.
KestrelWebUpload::KestrelWebUpload() : m_impl(std::make_unique<Impl>(&m_abort)) {}

KestrelWebUpload::~KestrelWebUpload() = default;

void KestrelWebUpload::Reset()
{
    m_url.clear();
    m_parts.clear();
    m_lastError.clear();
}

void KestrelWebUpload::AddFileVar(const QByteArray& name, const QString& localPath, const QByteArray& remoteName)
{
    Part part;
    part.name = name;
    part.filePath = localPath;
    part.remoteName = remoteName;
    part.isFile = true;
    m_parts.push_back(std::move(part));
}

void KestrelWebUpload::AddFormVar(const QByteArray& name, const QByteArray& value)
{
    Part part;
    part.name = name;
    part.value = value;
    m_parts.push_back(std::move(part));
}

int KestrelWebUpload::Upload()
{
    m_lastError.clear();
    m_abort.store(false);
    CURL* curl = m_impl->curl();
    if (!curl) {
        m_lastError = QStringLiteral("HTTPS client could not be created");
        return CURLE_FAILED_INIT;
    }

    m_impl->guard.begin(transferLimits(TransferKind::Upload));
    curl_easy_reset(curl);
    TransportOptions::applyCommon(curl, m_impl->errorBuffer, &m_impl->guard);

    // The mime body is owned by this call: every path below, a break out of the loop included,
    // ends at curl_mime_free.
    curl_mime* mime = curl_mime_init(curl);
    int code = CURLE_OK;
    for (const Part& part : m_parts) {
        curl_mimepart* field = curl_mime_addpart(mime);
        curl_mime_name(field, part.name.constData());
        if (part.isFile) {
            const QByteArray path = QFile::encodeName(part.filePath);
            // Checked before libcurl is given the path, so a directory or a missing file fails
            // with its name in the message.
            if (!QFileInfo(part.filePath).isFile()) {
                code = CURLE_READ_ERROR;
                m_lastError = QStringLiteral("cannot read the file to upload: ") + part.filePath;
                break;
            }
            code = curl_mime_filedata(field, path.constData());
            // Has to follow curl_mime_filedata, which names the part after the local file:
            // /tmp/a.pdf is sent as a.pdf unless remoteName replaces it.
            if (code == CURLE_OK && !part.remoteName.isEmpty())
                code = curl_mime_filename(field, part.remoteName.constData());
            if (code == CURLE_OK)
                curl_mime_type(field, "application/octet-stream");
        } else {
            // The explicit size keeps zero bytes inside a value; libcurl copies the data.
            code = curl_mime_data(field, part.value.constData(), static_cast<size_t>(part.value.size()));
        }
        if (code != CURLE_OK)
            break;
    }

    if (code == CURLE_OK) {
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
        AnswerTarget target{&m_transfer, &m_impl->guard};
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
        code = TransportOptions::perform(*m_impl, m_impl->guard, m_lastError);
        // An error status carrying a JSON object is the service's answer, read like any other.
        if (code >= KestrelHttp::FirstErrorStatus && ServiceJson::isObject(m_transfer)) {
            code = CURLE_OK;
            m_lastError.clear();
        }
        // Detached before target leaves its scope and before headers and mime are freed, since the
        // kept handle would otherwise still point at them.
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
        curl_slist_free_all(headers);
    } else if (m_lastError.isEmpty()) {
        // A missing file has already set its own text; this covers a code libcurl returned while
        // the parts were built.
        m_lastError = TransportOptions::errorText(code, nullptr);
    }
    curl_mime_free(mime);
    return code;
}

} // namespace KestrelApp
