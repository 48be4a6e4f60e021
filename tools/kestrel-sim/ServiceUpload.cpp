// The upload endpoints: "/send" (a fax to send) and "/receive" (a fax received by the companion adapter).
#include "Service.h"

#include "Attachments.h"
#include "Texts.h"

#include <QRegularExpression>

namespace KestrelSim {

namespace {

// The text parts as fields. "/send" carries them as they are; "/receive" percent-encoded.
FormFields partFields(const Incoming& request, bool percentEncoded)
{
    // Without a multipart body the fields come back as the request already holds them;
    // percentEncoded affects the contents of multipart text parts alone.
    if (!request.multipart)
        return request.fields;
    FormFields fields;
    for (const Part& p : request.parts) {
        // File parts are left out here and read by uploadedFile. The flag decodes the content,
        // while the part's name is taken as it stands.
        if (!p.isFile())
            fields.add(p.name, percentEncoded ? percentDecode(p.content) : p.content);
    }
    return fields;
}

// A missing "send_file" part and an empty one both give an empty array, so callers leave it to the
// page count to refuse either.
QByteArray uploadedFile(const Incoming& request)
{
    const Part* p = request.part("send_file");
    return p ? p->content : QByteArray();
}

} // namespace

// Checks the session, then the file, then the number and time, and the first failure decides the
// reply. Success only queues a PendingSend; the entry in the Send folder appears later, through
// completeSend.
Reply Service::send(const Incoming& request)
{
    const FormFields f = partFields(request, false);
    Reply refused;
    Account* account = sessionAccount(f, true, refused);
    if (!account)
        return refused;
    const QByteArray tiff = uploadedFile(request);
    const int pages = countTiffPages(tiff);
    if (pages < 1)
        return refusal(Texts::badFile);
    // The first character must be a digit and hyphens may follow: "03-1234-5678" matches, "-03"
    // and an empty text do not.
    static const QRegularExpression numberPattern(QStringLiteral("^[0-9][0-9-]*$"));
    const QString destination = f.text("destination_number");
    const QString reserve = f.text("reserve_datetime");
    const Micros now = nowMicros();
    // No reservation means now, while a text that parseDateTime cannot read leaves the optional
    // empty and is refused below.
    const std::optional<Micros> reserveTime = reserve.isEmpty() ? std::optional<Micros>(now) : parseDateTime(reserve);
    if (!numberPattern.match(destination).hasMatch() || !reserveTime)
        return refusal(Texts::parameters);
    // A reservation in the past counts from now, so one made for an hour ago still waits
    // kSendDelay. The reservation text is kept as it was sent, for the result message.
    account->pending.push_back(
        PendingSend{destination, reserve, std::max(now, *reserveTime) + kSendDelay, pages, tiff});
    return done();
}

Reply Service::receive(const Incoming& request)
{
    const FormFields f = partFields(request, true);
    Reply refused;
    Account* account = sessionAccount(f, true, refused);
    if (!account)
        return refused;
    const QByteArray tiff = uploadedFile(request);
    const int pages = countTiffPages(tiff);
    if (pages < 1)
        return refusal(Texts::badFile);
    bool numeric = false;
    // data_size is compared with the number of TIFF pages, not with bytes: "3" fits a three-page
    // file. A missing or non-numeric value fails earlier, as a parameter error.
    const int dataSize = f.text("data_size").toInt(&numeric);
    if (!numeric)
        return refusal(Texts::parameters);
    if (dataSize != pages)
        return refusal(Texts::pageCount);
    Message message;
    QString error;
    makeMessage(*account, Folder::Fax,
                {{QStringLiteral("number"), f.text("sender_telnumber")},
                 {QStringLiteral("displayname"), QString()},
                 {QStringLiteral("pages"), pages}},
                nowMicros(), message, error);
    // The attachment has to be set before insert, because the message is moved away there.
    message.attachment = tiff;
    account->insert(std::move(message));
    account->raiseFlag(Folder::Fax);
    return done();
}

// Files the outcome in the Send folder but leaves the pending entry alone; removing it is the
// caller's part. An errorCode of 0 means success.
void Service::completeSend(Account& account, const PendingSend& pending, int errorCode, Micros at)
{
    Message message;
    QString error;
    makeMessage(account, Folder::Send,
                {{QStringLiteral("number"), pending.destination},
                 {QStringLiteral("displayname"), QString()},
                 {QStringLiteral("pages"), pending.pages},
                 {QStringLiteral("error_code"), errorCode},
                 {QStringLiteral("reserve_datetime"), pending.reserveText}},
                at, message, error);
    message.attachment = pending.tiff;
    account.insert(std::move(message));
    account.raiseFlag(Folder::Send);
}

void Service::completeDueSends(Micros now)
{
    for (auto& [tel, account] : m_accounts) {
        auto& pending = account.pending;
        // erase returns the entry after the removed one, so the iterator advances only in the
        // other branch. completeSend must run first, since it reads the entry by reference.
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due <= now) {
                completeSend(account, *it, 0, now);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace KestrelSim
