#pragma once

#include "service/TransferLimits.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace KestrelApp {

// The HTTPS client every service request goes through: a form POST that blocks until the answer is complete,
// with the body collected in the transfer buffer and, for downloads, written to a local file instead (only its
// first bytes stay in the buffer). Every request is held to the limits of its kind (TransferLimits).
// Server certificates are verified (the system's store, plus the CA file TESSELA_CA_FILE names).
class KestrelHttp
{
public:
    KestrelHttp();
    ~KestrelHttp();
    KestrelHttp(const KestrelHttp&) = delete;
    KestrelHttp& operator=(const KestrelHttp&) = delete;

    // Aborts a transfer that is still running (safe from any thread); without one it does nothing.
    void Interrupt();
    // Drops what the previous request set: content type, body, local file and kind, so no later request writes
    // into the file of an earlier download or runs with its limits.
    void ResetHeaders();
    void ClearTransferData() { m_transfer.clear(); }
    // The body of the last answer; of one that went to a local file, its first bytes (the kind's keptBytes).
    QByteArray GetTransferData() const { return m_transfer; }
    const QByteArray& TransferData() const { return m_transfer; }

    void SetContentType(const QByteArray& contentType) { m_contentType = contentType; }
    void SetPostData(const char* data, int length);
    // Downloads only: the answer's body also goes to this open file (written from its current offset, the
    // descriptor stays the caller's); -1 keeps it in memory only.
    void SetLocalFile(int fd) { m_localFile = fd; }
    // Whether the last answer's body stayed in the local file: false after a failure or a refusal, whose bytes
    // are taken back out of it.
    bool BodyInLocalFile() const { return m_bodyInFile; }
    // The last transfer failed because its local file could not be written (a full disk, a file size limit).
    bool LocalWriteFailed() const { return m_localWriteFailed; }
    // The limits the next request is held to; a request with a local file is an Attachment unless set.
    void SetTransferKind(TransferKind kind) { m_kind = kind; }

    // The first HTTP status that is an error; libcurl's own error codes all lie below it.
    static constexpr int FirstErrorStatus = 400;

    // 0 when a complete answer arrived within the limits, also an error status carrying a JSON object (the
    // service's answer, kept in the transfer buffer only); otherwise libcurl's error code, or the HTTP status of
    // any other answer of 400 and above. A failed download leaves the local file empty.
    int Post(const QByteArray& url);
    // Lets pending events through once (after a download).
    void DoEvents();
    // The text of the last error; empty after a successful post.
    QString GetLastError() const { return m_lastError; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::atomic<bool> m_abort{false};
    QByteArray m_transfer;
    QByteArray m_contentType;
    QByteArray m_postData;
    int m_localFile = -1;
    bool m_bodyInFile = false;
    bool m_localWriteFailed = false;
    std::optional<TransferKind> m_kind;
    QString m_lastError;
};

} // namespace KestrelApp
