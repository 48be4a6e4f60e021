#pragma once

#include "SimTime.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace KestrelSim {

// The three folders the service keeps per subscriber, in the order of their "data_type" names.
enum class Folder { Fax = 0, Send = 1, Msg = 2 };
inline constexpr std::array<Folder, 3> kFolders = {Folder::Fax, Folder::Send, Folder::Msg};

QString folderName(Folder folder); // "fax", "send", "msg"
std::optional<Folder> folderFromName(const QString& name);

// One message of a folder.
struct Message
{
    Folder folder = Folder::Fax;
    QString id;              // "receive_id", or "send_id" for send results
    qint64 sendDetailId = 0; // send results only
    bool isRead = false;
    QString number; // the sender, or the destination for send results
    QString displayName;
    Micros time = 0;  // orders the folder and answers "/diff"
    QString dateText; // "received_at" / "send_at" as written
    QString filePath;
    int size = 0; // pages of a fax or send result, seconds of a voice message
    int errorCode = 0;
    QString report;              // the report text of a send result
    QByteArray attachment;       // a stored file (uploaded TIFF, given WAV); empty: generated on download
    QJsonObject recordOverrides; // record keys set verbatim by a test
    QStringList omit;            // record keys a test wants left out

    // The record as "/update" and "/diff" list it.
    QJsonObject record() const;
};

// A fax handed in with "/send" that has not been sent yet.
struct PendingSend
{
    QString destination;
    QString reserveText;
    Micros due = 0;
    int pages = 0;
    QByteArray tiff;
};

struct Session
{
    qint64 loginId = 0;
    QString sessionId;
};

struct Account
{
    QString tel;
    QString password;
    bool enabled = true;
    bool suspended = false;
    int servicePoint = 1000;
    QString limit = QStringLiteral("2099/12/31");
    std::optional<Session> session;
    bool flagFax = false;
    bool flagVoice = false;
    bool flagSendResult = false;
    // Newest first.
    std::array<std::vector<Message>, 3> folders;
    std::array<Micros, 3> lastTime = {0, 0, 0};
    std::vector<PendingSend> pending;

    std::vector<Message>& folder(Folder f) { return folders[static_cast<size_t>(f)]; }
    const std::vector<Message>& folder(Folder f) const { return folders[static_cast<size_t>(f)]; }
    // Inserts keeping the newest-first order (a message of equal time goes before the older ones).
    void insert(Message message);
    Message* find(Folder f, const QString& id);
    void raiseFlag(Folder f);
    QJsonObject toJson() const;
};

} // namespace KestrelSim
