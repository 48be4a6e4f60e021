#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace KestrelApp {

// The multipart/form-data uploader: one file part and text parts in the order they were added, sent as one
// blocking POST. The answer's body is collected in its own transfer buffer. Certificates are verified and the
// transfer held to the Upload limits (TransferLimits) as for KestrelHttp.
class KestrelWebUpload
{
public:
    KestrelWebUpload();
    ~KestrelWebUpload();
    KestrelWebUpload(const KestrelWebUpload&) = delete;
    KestrelWebUpload& operator=(const KestrelWebUpload&) = delete;

    // Forgets the address and every part of the previous upload.
    void Reset();
    void SetURL(const QByteArray& url) { m_url = url; }
    // The part's file name is the local file's name unless remoteName gives another.
    void AddFileVar(const QByteArray& name, const QString& localPath, const QByteArray& remoteName = {});
    void AddFormVar(const QByteArray& name, const QByteArray& value);
    // 0 when a complete answer arrived, also an error status carrying a JSON object (the service's answer);
    // otherwise libcurl's error code, or the HTTP status of any other answer of 400 and above.
    int Upload();
    void Interrupt() { m_abort.store(true); }
    QString GetLastError() const { return m_lastError; }

    void ClearTransferData() { m_transfer.clear(); }
    QByteArray GetTransferData() const { return m_transfer; }
    const QByteArray& TransferData() const { return m_transfer; }

private:
    struct Part
    {
        QByteArray name;
        QByteArray value;
        QString filePath;
        QByteArray remoteName;
        bool isFile = false;
    };

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::atomic<bool> m_abort{false};
    QByteArray m_url;
    std::vector<Part> m_parts;
    QByteArray m_transfer;
    QString m_lastError;
};

} // namespace KestrelApp
