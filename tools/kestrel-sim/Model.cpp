/*
 * Holds the messages of an account in one list per folder and turns them into JSON.
 * Message::record builds a single record, and Account::toJson uses it for the whole account, so
 * both show the same data. There is no locking here; callers must keep other threads away while
 * they use an account.
 */
#include "Model.h"

#include <QJsonArray>

#include <algorithm>

namespace KestrelSim {

QString folderName(Folder folder)
{
    switch (folder) {
    case Folder::Fax:
        return QStringLiteral("fax");
    case Folder::Send:
        return QStringLiteral("send");
    case Folder::Msg:
        return QStringLiteral("msg");
    }
    return {};
}

// Compares against folderName, so the two directions cannot drift apart. The match is exact, and
// an unknown name gives nullopt.
std::optional<Folder> folderFromName(const QString& name)
{
    for (const Folder f : kFolders) {
        if (folderName(f) == name)
            return f;
    }
    return std::nullopt;
}

QJsonObject Message::record() const
{
    QJsonObject r;
    // Send results use their own key names, and their size is given as a page count; the other two
    // folders share the "receive" keys.
    if (folder == Folder::Send) {
        r.insert(QStringLiteral("send_id"), id);
        r.insert(QStringLiteral("send_detail_id"), sendDetailId);
        r.insert(QStringLiteral("destination_number"), number);
        r.insert(QStringLiteral("send_at"), dateText);
        r.insert(QStringLiteral("page_count"), size);
    } else {
        r.insert(QStringLiteral("receive_id"), id);
        r.insert(QStringLiteral("sender_telnumber"), number);
        r.insert(QStringLiteral("received_at"), dateText);
        r.insert(QStringLiteral("size"), size);
    }
    r.insert(QStringLiteral("is_read"), isRead);
    r.insert(QStringLiteral("displayname"), displayName);
    r.insert(QStringLiteral("filepath"), filePath);
    r.insert(QStringLiteral("error_code"), errorCode);
    // The order matters: overrides replace or add keys after the regular ones are set, and omitted
    // keys are removed last. A key that is both overridden and omitted is therefore missing.
    for (auto it = recordOverrides.begin(); it != recordOverrides.end(); ++it)
        r.insert(it.key(), it.value());
    for (const QString& key : omit)
        r.remove(key);
    return r;
}

void Account::insert(Message message)
{
    auto& list = folder(message.folder);
    // Finds the first message that is not newer. With times 30, 20, 10, a new 20 goes in front of
    // the old 20; a new 5 finds none and goes to the end. This relies on the list already being in
    // order.
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const Message& other) { return other.time <= message.time; });
    list.insert(at, std::move(message));
}

Message* Account::find(Folder f, const QString& id)
{
    // The returned pointer points into the folder's vector, so inserting or removing messages
    // there can invalidate it.
    for (Message& m : folder(f)) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

void Account::raiseFlag(Folder f)
{
    switch (f) {
    case Folder::Fax:
        flagFax = true;
        break;
    case Folder::Send:
        flagSendResult = true;
        break;
    // Msg is the voice folder, so its flag has a different name.
    case Folder::Msg:
        flagVoice = true;
        break;
    }
}

QJsonObject Account::toJson() const
{
    QJsonObject a;
    a.insert(QStringLiteral("tel"), tel);
    a.insert(QStringLiteral("enabled"), enabled);
    a.insert(QStringLiteral("suspended"), suspended);
    a.insert(QStringLiteral("service_point"), servicePoint);
    a.insert(QStringLiteral("limit"), limit);
    if (session) {
        a.insert(QStringLiteral("session"), QJsonObject{{QStringLiteral("login_id"), QString::number(session->loginId)},
                                                        {QStringLiteral("session_id"), session->sessionId}});
    } else {
        // Written as null, so the key is present with or without a session.
        a.insert(QStringLiteral("session"), QJsonValue::Null);
    }
    a.insert(QStringLiteral("flags"), QJsonObject{{QStringLiteral("fax"), flagFax},
                                                  {QStringLiteral("voice"), flagVoice},
                                                  {QStringLiteral("send_result"), flagSendResult}});
    QJsonObject folderObject;
    for (const Folder f : kFolders) {
        QJsonArray records;
        // Goes through record(), so overridden and omitted keys show here as well.
        for (const Message& m : folder(f))
            records.append(m.record());
        folderObject.insert(folderName(f), records);
    }
    a.insert(QStringLiteral("folders"), folderObject);
    QJsonArray sends;
    for (const PendingSend& p : pending) {
        // Gives only the size of the waiting TIFF, not its bytes.
        sends.append(QJsonObject{{QStringLiteral("destination_number"), p.destination},
                                 {QStringLiteral("reserve_datetime"), p.reserveText},
                                 {QStringLiteral("pages"), p.pages},
                                 {QStringLiteral("file_size"), static_cast<qint64>(p.tiff.size())}});
    }
    a.insert(QStringLiteral("pending_sends"), sends);
    return a;
}

} // namespace KestrelSim
