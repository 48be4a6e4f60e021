#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace KestrelApp::Platform {

// A number and a name the destination can be completed from (the phone book's, the send history's).
struct FaxContact
{
    QString number;
    QString name;
};

// What the program lends the send window: the logged-in account's folders and number, what it knows of the
// account's destinations, and its ways of reacting to the window's work.
struct FaxMakingHost
{
    // Where made faxes are queued (the account's waiting-fax folder).
    QString waitingFolder;
    // A folder of this user alone for previews.
    QString workFolder;
    // The account's folder: the phone book lives there.
    QString accountFolder;
    // The account's own number, the sender on the cover page.
    QString ownNumber;
    // The numbers and names of the account's send history, newest first.
    QList<FaxContact> history;
    // The progress window's state while a fax is made: 1 making, 4 made, -1 failed.
    std::function<void(int state)> progress;
    // A fax was queued at that path: the program reacts as to the adapter's notice of a new outgoing file.
    std::function<void(const QString& path)> queued;
    // Shows a made fax file in the fax viewer.
    std::function<void(const QString& path)> preview;
    // Documents the program keeps for the user until they are sent or discarded (jobs printed to Tessela FAX),
    // handed back once a queued fax was made of them or the user discarded them.
    std::function<void(const QStringList& documents)> letGo;
};

// A fax asked for without a window (tessela-send): made as the send window makes it, of the files in order.
struct FaxOrder
{
    // As typed: hyphens allowed.
    QString number;
    QString name;
    // A reservation; invalid for now.
    QDateTime at;
    bool fine = true;
    // 写真 for every document; 文字 otherwise.
    bool photo = false;
    QStringList files;
};

// What became of an order: the waiting fax made and its pages, or why none was.
struct FaxOrderResult
{
    bool ok = false;
    QString path;
    int pages = 0;
    QString error;
};

// The send window (FAX作成) and the phone book (電話帳), loaded the first time the user makes a fax.
class FaxMakingCom
{
public:
    virtual ~FaxMakingCom() = default;

    // Shows the send window of the account with the files added to its documents; a window already open takes
    // them and comes to the front. Kept files are documents the program keeps until they are sent or discarded
    // (the host's letGo): closed with some of them not sent, the window asks whether to discard or keep them.
    // False when no window could be made.
    virtual bool showSendWindow(const FaxMakingHost& host, const QStringList& files, bool kept) = 0;
    // The subject of the open send window's cover page (a printed document's title), unless it has one.
    virtual void offerSubject(const QString& subject) = 0;
    // Shows the account's phone book; a number given is offered as a new entry with its name.
    virtual bool showPhoneBook(const FaxMakingHost& host, const FaxContact& add) = 0;
    // Makes the fax of the order off the window thread into the waiting folder, with the send window's checks and
    // messages, and tells the host as the window does; done gets the outcome on the window thread.
    virtual void queueFax(const FaxMakingHost& host, const FaxOrder& order,
                          const std::function<void(const FaxOrderResult&)>& done) = 0;
    // Closes the windows of the account (at logout, at exit) without asking; a fax being made is stopped and
    // nothing is queued, and kept documents stay kept.
    virtual void closeAll() = 0;
};

} // namespace KestrelApp::Platform
