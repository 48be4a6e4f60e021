// The folder endpoints: "/update", "/diff", "/data", "/read", "/remove".
#include "Service.h"

#include "Attachments.h"
#include "Texts.h"

#include <QJsonArray>

namespace KestrelSim {

namespace {

Reply file(const QByteArray& bytes, const QByteArray& contentType, const QString& name)
{
    Reply reply;
    reply.contentType = contentType;
    reply.body = bytes;
    reply.headers.append({"Content-Disposition", "attachment; filename=\"" + name.toUtf8() + "\""});
    return reply;
}

// "/read" and "/remove" work on received faxes and voice messages only.
std::optional<Folder> markableFolder(const QString& type)
{
    const auto folder = folderFromName(type);
    // An unknown name gives an empty optional, which does not equal Send and is returned as it is.
    // Callers thus refuse "send" and unknown names alike.
    if (folder == Folder::Send)
        return std::nullopt;
    return folder;
}

} // namespace

// Serves "/update" with the whole folder and "/diff" with the part newer than the client's
// "datetime".
Reply Service::list(const Incoming& request, bool difference)
{
    Reply refused;
    Account* account = sessionAccount(request.fields, true, refused);
    if (!account)
        return refused;
    const auto folder = folderFromName(request.fields.text("data_type"));
    if (!folder)
        return refusal(Texts::parameters);
    // Stays empty for "/update", which switches off the time test in the loop.
    std::optional<Micros> since;
    if (difference) {
        since = parseDateTime(request.fields.text("datetime"));
        if (!since)
            return refusal(Texts::parameters);
    }
    QJsonArray records;
    for (const Message& m : account->folder(*folder)) {
        // Leaves out a message at exactly the given time, so a client can pass the time of its
        // newest message without getting that one again. Stopping here relies on the folder being
        // sorted newest first.
        if (since && m.time <= *since)
            break; // newest first: the rest are older still
        records.append(m.record());
    }
    // Faxes and send results share the key "faxes"; only voice messages come under "messages".
    return jsonReply({{QStringLiteral("result"), true},
                      {QStringLiteral("msg"), QString()},
                      {QStringLiteral("session_result"), true},
                      {*folder == Folder::Msg ? QStringLiteral("messages") : QStringLiteral("faxes"), records}});
}

// Answers section "send" with the report text in JSON and section "recv" with the bytes of a file.
// Refusals are JSON in both cases, so a client has to look at the content type or body before
// saving a file.
Reply Service::data(const Incoming& request)
{
    const FormFields& f = request.fields;
    Reply refused;
    Account* account = sessionAccount(f, true, refused);
    if (!account)
        return refused;
    const QString section = f.text("data_section");
    const QString type = f.text("data_type");
    const QString id = f.text("receive_id");

    if (section == QLatin1String("send")) {
        // For send results too, the id arrives in the field "receive_id".
        const Message* m = account->find(Folder::Send, id);
        // Accepts two spellings of the field; the lower-case one wins when present. An empty value
        // skips the comparison, otherwise it must equal the number in the record that the list
        // gave out.
        const QString detail = f.has("send_detail_id") ? f.text("send_detail_id") : f.text("Send_detail_id");
        if (!m || (!detail.isEmpty() &&
                   detail != QString::number(m->record().value(QStringLiteral("send_detail_id")).toInteger())))
            return refusal(Texts::noData);
        return jsonReply({{QStringLiteral("result"), true},
                          {QStringLiteral("msg"), QString()},
                          {QStringLiteral("body"), m->report},
                          {QStringLiteral("session_result"), true}});
    }
    if (section != QLatin1String("recv"))
        return refusal(Texts::parameters);

    // The file type also selects the folder: "wav" looks among voice messages, "tif" and "pdf"
    // among faxes. A fax id asked for as "wav" is therefore looked up among the voice messages.
    const bool voice = type == QLatin1String("wav");
    if (!voice && type != QLatin1String("tif") && type != QLatin1String("pdf"))
        return refusal(Texts::noData);
    const Message* m = account->find(voice ? Folder::Msg : Folder::Fax, id);
    const QString path = f.text("file_path");
    // The path is optional, but when sent it must be the one in the record.
    if (!m || (!path.isEmpty() && path != m->record().value(QStringLiteral("filepath")).toString()))
        return refusal(Texts::noData);
    // An attachment is served byte for byte; without one the sound is generated from the length in
    // seconds.
    if (voice)
        return file(m->attachment.isEmpty() ? makeVoiceWav(m->size) : m->attachment, "audio/wav", id + ".wav");
    if (type == QLatin1String("tif"))
        return file(m->attachment.isEmpty() ? makeFaxTiff(id, m->size) : m->attachment, "image/tiff", id + ".tif");
    // The PDF is generated even when there is an attachment, which only supplies the page count: a
    // three-page TIFF gives a generated PDF of three pages.
    const int pages = m->attachment.isEmpty() ? m->size : countTiffPages(m->attachment);
    return file(makeFaxPdf(id, pages), "application/pdf", id + ".pdf");
}

Reply Service::read(const Incoming& request)
{
    const FormFields& f = request.fields;
    Reply refused;
    Account* account = sessionAccount(f, true, refused);
    if (!account)
        return refused;
    const auto folder = markableFolder(f.text("type"));
    const QString unread = f.text("unread");
    const QStringList ids = f.texts("id_list[]");
    if (!folder || (unread != QLatin1String("0") && unread != QLatin1String("1")) || ids.isEmpty())
        return refusal(Texts::parameters);
    bool all = true;
    // An unknown id does not stop the loop. The known ones are still marked, although the answer
    // is then a refusal.
    for (const QString& id : ids) {
        Message* m = account->find(*folder, id);
        if (!m) {
            all = false;
            continue;
        }
        // The field says "unread", so "0" marks as read and "1" as unread.
        m->isRead = unread == QLatin1String("0");
        // Drops a value set through "record" in add_message, so that isRead alone holds the state
        // from now on.
        m->recordOverrides.remove(QStringLiteral("is_read"));
    }
    return all ? done() : refusal(Texts::noData);
}

Reply Service::remove(const Incoming& request)
{
    const FormFields& f = request.fields;
    Reply refused;
    Account* account = sessionAccount(f, true, refused);
    if (!account)
        return refused;
    const auto folder = markableFolder(f.text("type"));
    const QStringList ids = f.texts("receive_id[]");
    if (!folder || ids.isEmpty())
        return refusal(Texts::parameters);
    bool all = true;
    auto& messages = account->folder(*folder);
    for (const QString& id : ids) {
        // Searches afresh for each id, as erasing invalidates iterators. One message goes per
        // entry, so an id listed twice is missing the second time and turns the answer into a
        // refusal, though the message is gone.
        const auto it = std::find_if(messages.begin(), messages.end(), [&](const Message& m) { return m.id == id; });
        if (it == messages.end())
            all = false;
        else
            messages.erase(it);
    }
    return all ? done() : refusal(Texts::noData);
}

} // namespace KestrelSim
