#pragma once

#include "Model.h"
#include "Request.h"

#include <QJsonObject>
#include <QString>

#include <map>
#include <mutex>

namespace KestrelSim {

// The service's plain answers {"result", "msg", "session_result"}: a refusal with its message, and done.
Reply refusal(const QString& msg, bool sessionValid = true, int status = 200);
Reply done();

// The service's state and its answers: accounts, sessions, folders, reservations and the web pages. Every public
// operation takes the one lock, so the HTTP threads and the control port can call it at will.
class Service
{
public:
    Service();

    // Answers a request to the service port (endpoints under /ts and the web pages).
    Reply handle(const Incoming& request);
    // Time-driven work: due reservations become send results, the demo account gets its arrivals.
    void tick();

    // Control commands on the state; each answers {"ok": true, ...} or {"ok": false, "error": ...}.
    QJsonObject addAccount(const QJsonObject& args);
    QJsonObject modifyAccount(const QJsonObject& args);
    QJsonObject getAccount(const QJsonObject& args);
    QJsonObject addMessage(const QJsonObject& args);
    QJsonObject addArrival(const QJsonObject& args);
    QJsonObject raiseFlags(const QJsonObject& args);
    QJsonObject endSession(const QJsonObject& args);
    QJsonObject completeSends(const QJsonObject& args);
    QJsonObject setEnv(const QJsonObject& args);
    void reset();

    // Creates the demo account with messages in every folder; a new arrival follows every intervalSeconds.
    void startDemo(const QString& tel, const QString& password, int intervalSeconds);

    // How long after its reservation time a fax counts as sent.
    static constexpr Micros kSendDelay = 5 * kMicrosPerSecond;

private:
    // Endpoints (lock held).
    Reply login(const Incoming& request);
    Reply logout(const Incoming& request);
    Reply environment(const Incoming& request);
    Reply newArrivals(const Incoming& request);
    Reply user(const Incoming& request);
    Reply list(const Incoming& request, bool difference);
    Reply data(const Incoming& request);
    Reply read(const Incoming& request);
    Reply remove(const Incoming& request);
    Reply send(const Incoming& request);
    Reply receive(const Incoming& request);
    Reply page(const Incoming& request);

    // The account of a valid session, or null with the refusal to answer. With needTel, "ks_telnumber" must be
    // present and name the account.
    Account* sessionAccount(const FormFields& fields, bool needTel, Reply& refusal);
    Account* findAccount(const QString& tel);
    // The account whose number and password the web page's "C1" and "C2" carry.
    Account* pageAccount(const QByteArray& query);
    // The account whose number and password the web login form posted ("ks_telnumber", "password").
    Account* formAccount(const FormFields& fields);

    // A message with the defaults of its folder, a fresh id and a time of at or later; args as the control
    // command "add_message". False with error on bad arguments.
    bool makeMessage(Account& account, Folder folder, const QJsonObject& args, Micros at, Message& message,
                     QString& error);
    Micros nextTime(Account& account, Folder folder, Micros at);
    QString nextId();
    void completeSend(Account& account, const PendingSend& pending, int errorCode, Micros at);
    void completeDueSends(Micros now);
    void demoArrivals(Micros now);
    QString serviceTime() const;

    std::mutex m_mutex;
    std::map<QString, Account> m_accounts;
    qint64 m_nextId = 1001;
    qint64 m_nextDetailId = 5001;
    qint64 m_nextLoginId = 1;
    int m_interval = 60;
    int m_infoInterval = 300;
    int m_faxInterval = 60;
    int m_loginInterval = 3600;
    QString m_updTime; // fixed "UpdTime"; empty: the current time
    int m_sampleIndex = 0;
    // Demo mode.
    QString m_demoTel;
    Micros m_demoInterval = 0;
    Micros m_nextDemoArrival = 0;
    int m_demoCount = 0;
};

} // namespace KestrelSim
