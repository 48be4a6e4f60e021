// The session endpoints: "/login", "/logout", "/env", "/new", "/user".
#include "Service.h"

#include "Texts.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace KestrelSim {

namespace {

// Joins four random 32-bit numbers, each padded to eight hex digits (42 becomes "0000002a"), so
// the id always has 32 characters.
QString newSessionId()
{
    QString id;
    for (int i = 0; i < 4; ++i)
        id += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return id;
}

// The common form of the login answers. "result" is true even for a refused login, because it
// tells that the request was well formed; "login_result" carries the outcome. Login id 0 and the
// empty session id stand until login() replaces them.
QJsonObject loginAnswer(bool loginResult, bool enabled, const QString& msg)
{
    return {{QStringLiteral("result"), true},
            {QStringLiteral("login_result"), loginResult},
            {QStringLiteral("service_enable_flag"), enabled},
            {QStringLiteral("login_id"), 0},
            {QStringLiteral("session_id"), QString()},
            {QStringLiteral("msg"), msg}};
}

} // namespace

Reply Service::login(const Incoming& request)
{
    const FormFields& f = request.fields;
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9]{16}$"));
    // Needs both fields, though they may be empty, and a version of sixteen digits. A malformed
    // request gets the short answer without the login fields.
    if (!f.has("ks_telnumber") || !f.has("password") || !versionPattern.match(f.text("version")).hasMatch()) {
        return jsonReply({{QStringLiteral("result"), false}, {QStringLiteral("msg"), Texts::parameters}});
    }
    Account* account = findAccount(f.text("ks_telnumber"));
    // An unknown number and a wrong password get the same answer.
    if (!account || account->password != f.text("password"))
        return jsonReply(loginAnswer(false, true, Texts::loginRefused));
    // Tested after the password, so only a client with the right password learns that the account
    // is disabled.
    if (!account->enabled)
        return jsonReply(loginAnswer(false, false, Texts::disabled));
    // One session per account: a login elsewhere ends the previous one.
    account->session = Session{m_nextLoginId++, newSessionId()};
    QJsonObject answer = loginAnswer(true, true, QString());
    // insert() replaces the placeholder values of loginAnswer().
    answer.insert(QStringLiteral("login_id"), account->session->loginId);
    answer.insert(QStringLiteral("session_id"), account->session->sessionId);
    return jsonReply(answer);
}

Reply Service::logout(const Incoming& request)
{
    Reply refused;
    // The session ids are enough here; "ks_telnumber" is not required. Once the session is reset
    // the same ids no longer match, so a second logout is refused.
    Account* account = sessionAccount(request.fields, false, refused);
    if (!account)
        return refused;
    account->session.reset();
    return jsonReply({{QStringLiteral("result"), true}, {QStringLiteral("msg"), QString()}});
}

Reply Service::environment(const Incoming& request)
{
    Reply refused;
    // The session is only a condition: the values below belong to the service and are the same for
    // every account.
    if (!sessionAccount(request.fields, true, refused))
        return refused;
    return jsonReply({{QStringLiteral("result"), true},
                      {QStringLiteral("UpdTime"), serviceTime()},
                      {QStringLiteral("Interval"), m_interval},
                      {QStringLiteral("InfoInterval"), m_infoInterval},
                      {QStringLiteral("FaxInterval"), m_faxInterval},
                      {QStringLiteral("LoginInterval"), m_loginInterval},
                      {QStringLiteral("session_result"), true}});
}

Reply Service::newArrivals(const Incoming& request)
{
    Reply refused;
    Account* account = sessionAccount(request.fields, true, refused);
    if (!account)
        return refused;
    // The flags start as false so that a suspended account gets all the keys too, with "result"
    // false and a message.
    QJsonObject answer{{QStringLiteral("result"), !account->suspended},
                       {QStringLiteral("tsnotifyfaxdataflag"), false},
                       {QStringLiteral("tsnotifyvoicedataflag"), false},
                       {QStringLiteral("tsnotifysendresultflag"), false},
                       {QStringLiteral("session_result"), true}};
    // Returns before the flags are cleared, so arrivals during a suspension are kept and reported
    // by the first "/new" after it.
    if (account->suspended) {
        answer.insert(QStringLiteral("msg"), Texts::suspended);
        return jsonReply(answer);
    }
    // Each arrival is reported once.
    answer.insert(QStringLiteral("tsnotifyfaxdataflag"), account->flagFax);
    answer.insert(QStringLiteral("tsnotifyvoicedataflag"), account->flagVoice);
    answer.insert(QStringLiteral("tsnotifysendresultflag"), account->flagSendResult);
    // Cleared only after being copied into the answer. The lock is held throughout, so no arrival
    // can slip in between and be lost, but a client that misses this answer is not told again.
    account->flagFax = account->flagVoice = account->flagSendResult = false;
    return jsonReply(answer);
}

Reply Service::user(const Incoming& request)
{
    Reply refused;
    Account* account = sessionAccount(request.fields, true, refused);
    if (!account)
        return refused;
    // Suspension is not looked at here; such an account gets its points and limit like any other.
    return jsonReply({{QStringLiteral("result"), true},
                      {QStringLiteral("msg"), QString()},
                      {QStringLiteral("service_point"), account->servicePoint},
                      {QStringLiteral("limit"), account->limit},
                      {QStringLiteral("session_result"), true}});
}

} // namespace KestrelSim
