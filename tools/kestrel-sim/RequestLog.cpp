/*
 * Keeps a bounded list of requests as JSON objects, oldest first. add() stores a request and
 * returns its sequence number, which setOutcome() later uses to fill in the status and fault. A
 * mutex guards the list and the counter.
 */
#include "RequestLog.h"

#include "Attachments.h"

#include "platform/Cp932.h"

#include <QCryptographicHash>

namespace KestrelSim {

using KestrelApp::Platform::fromCp932;

qint64 RequestLog::add(const Incoming& request)
{
    // Fields become pairs in an array, not keys of an object, so repeated names and their order
    // survive. All this is built before locking, so hashing a large upload does not hold up other
    // requests.
    QJsonArray fields;
    for (const auto& [name, value] : request.fields.pairs())
        fields.append(QJsonArray{fromCp932(name), fromCp932(value)});
    QJsonArray parts;
    for (const Part& p : request.parts) {
        QJsonObject part{{QStringLiteral("name"), fromCp932(p.name)},
                         {QStringLiteral("filename"), fromCp932(p.filename)},
                         {QStringLiteral("content_type"), QString::fromLatin1(p.contentType)},
                         {QStringLiteral("size"), static_cast<qint64>(p.content.size())}};
        // A file is described by its hash and page count instead of its content; other parts are
        // logged as text.
        if (p.isFile()) {
            part.insert(QStringLiteral("sha256"),
                        QString::fromLatin1(QCryptographicHash::hash(p.content, QCryptographicHash::Sha256).toHex()));
            part.insert(QStringLiteral("pages"), countTiffPages(p.content));
        } else {
            part.insert(QStringLiteral("value"), fromCp932(p.content));
        }
        parts.append(part);
    }
    std::lock_guard lock(m_mutex);
    // Numbered under the lock, so the list order and the number order agree.
    const qint64 seq = m_nextSeq++;
    // Status 0 and an empty fault stand until setOutcome() replaces them.
    m_entries.push_back({{QStringLiteral("seq"), seq},
                         {QStringLiteral("method"), QString::fromLatin1(request.method)},
                         {QStringLiteral("path"), request.path},
                         {QStringLiteral("query"), fromCp932(request.query)},
                         {QStringLiteral("content_type"), QString::fromLatin1(request.contentType)},
                         {QStringLiteral("body"), fromCp932(request.body)},
                         {QStringLiteral("fields"), fields},
                         {QStringLiteral("parts"), parts},
                         {QStringLiteral("status"), 0},
                         {QStringLiteral("fault"), QString()}});
    while (m_entries.size() > kLimit)
        m_entries.pop_front();
    return seq;
}

void RequestLog::setOutcome(qint64 seq, int status, const QString& fault)
{
    std::lock_guard lock(m_mutex);
    // Searches from the newest, where a request just answered usually is. If the entry has been
    // dropped or cleared meanwhile, nothing happens.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->value(QLatin1String("seq")).toInteger() == seq) {
            it->insert(QStringLiteral("status"), status);
            it->insert(QStringLiteral("fault"), fault);
            return;
        }
    }
}

QJsonArray RequestLog::list(const QString& path)
{
    std::lock_guard lock(m_mutex);
    QJsonArray out;
    for (const QJsonObject& entry : m_entries) {
        if (path.isEmpty() || entry.value(QLatin1String("path")).toString() == path)
            out.append(entry);
    }
    return out;
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    // The numbering goes on after a clear, so a late outcome cannot land on a newer entry.
    m_entries.clear();
}

} // namespace KestrelSim
