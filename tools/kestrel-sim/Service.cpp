/*
 * Routes each request of the service port to the endpoint that answers it and holds the helpers
 * the endpoints share. handle() takes the lock, catches up on time-driven work so that the answer
 * already reflects it, and then picks the endpoint by path. tick() does the same catching up when
 * no request comes in. Endpoints start with sessionAccount() where they need a login, and run with
 * the lock held, so they must not call the public operations, which would lock the same
 * non-recursive mutex again.
 */
#include "Service.h"

#include "Texts.h"

#include <QJsonObject>

namespace KestrelSim {

namespace {

QJsonObject plainAnswer(bool result, const QString& msg, bool sessionValid)
{
    return {{QStringLiteral("result"), result},
            {QStringLiteral("msg"), msg},
            {QStringLiteral("session_result"), sessionValid}};
}

} // namespace

Reply refusal(const QString& msg, bool sessionValid, int status)
{
    return jsonReply(plainAnswer(false, msg, sessionValid), status);
}

Reply done()
{
    return jsonReply(plainAnswer(true, QString(), true));
}

Service::Service() = default;

Reply Service::handle(const Incoming& request)
{
    std::lock_guard lock(m_mutex);
    const Micros now = nowMicros();
    completeDueSends(now);
    demoArrivals(now);

    if (!request.path.startsWith(QLatin1String("/ts/")))
        return page(request);
    if (request.method != "POST")
        return refusal(Texts::unknownPath, true, 405);
    // Drops the four characters of "/ts/", so "/ts/login" gives "login". The names are compared
    // whole and in case, so "/ts/login/" ends in the 404 below.
    const QString name = request.path.mid(4);
    if (name == QLatin1String("login"))
        return login(request);
    if (name == QLatin1String("logout"))
        return logout(request);
    if (name == QLatin1String("env"))
        return environment(request);
    if (name == QLatin1String("new"))
        return newArrivals(request);
    if (name == QLatin1String("user"))
        return user(request);
    if (name == QLatin1String("update"))
        return list(request, false);
    if (name == QLatin1String("diff"))
        return list(request, true);
    if (name == QLatin1String("data"))
        return data(request);
    if (name == QLatin1String("read"))
        return read(request);
    if (name == QLatin1String("remove"))
        return remove(request);
    if (name == QLatin1String("send"))
        return send(request);
    if (name == QLatin1String("receive"))
        return receive(request);
    return refusal(Texts::unknownPath, true, 404);
}

void Service::tick()
{
    std::lock_guard lock(m_mutex);
    const Micros now = nowMicros();
    completeDueSends(now);
    demoArrivals(now);
}

Account* Service::findAccount(const QString& tel)
{
    const auto it = m_accounts.find(tel);
    return it == m_accounts.end() ? nullptr : &it->second;
}

Account* Service::sessionAccount(const FormFields& fields, bool needTel, Reply& refused)
{
    const QString loginId = fields.text("login_id");
    const QString sessionId = fields.text("session_id");
    Account* found = nullptr;
    if (!loginId.isEmpty() && !sessionId.isEmpty()) {
        // The map is keyed by number, not by session, so this looks through the accounts. Ids are
        // compared as text: "01" does not match login id 1.
        for (auto& [tel, account] : m_accounts) {
            if (account.session && QString::number(account.session->loginId) == loginId &&
                account.session->sessionId == sessionId) {
                found = &account;
                break;
            }
        }
    }
    if (!found) {
        refused = refusal(Texts::session, false);
        return nullptr;
    }
    if (needTel) {
        // A missing number is a parameter error and leaves the session valid; a number of another
        // account is answered like a lost session.
        if (!fields.has("ks_telnumber")) {
            refused = refusal(Texts::parameters);
            return nullptr;
        }
        if (fields.text("ks_telnumber") != found->tel) {
            refused = refusal(Texts::session, false);
            return nullptr;
        }
    }
    return found;
}

QString Service::nextId()
{
    return QString::number(m_nextId++);
}

Micros Service::nextTime(Account& account, Folder folder, Micros at)
{
    Micros& last = account.lastTime[static_cast<size_t>(folder)];
    // Send results are written to the second, so they step by whole seconds; the others by microseconds.
    const Micros unit = folder == Folder::Send ? kMicrosPerSecond : 1;
    // The result is later than the last time of the folder even after rounding. For sends with
    // last = 10 s, at = 10.4 s gives 11 s, and at = 12.7 s gives 12 s.
    Micros t = std::max(at, last + unit);
    if (folder == Folder::Send)
        t -= t % kMicrosPerSecond;
    last = t;
    return t;
}

QString Service::serviceTime() const
{
    return m_updTime.isEmpty() ? formatServiceTime(nowMicros()) : m_updTime;
}

} // namespace KestrelSim
