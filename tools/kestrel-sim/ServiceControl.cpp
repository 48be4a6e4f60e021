// The control port's commands on the service state, and the demo account.
#include "Service.h"

#include "Attachments.h"
#include "Control.h"

#include <QJsonArray>

namespace KestrelSim {

namespace {

// Read in parallel with kSampleNames by the same sample index, so the two must keep the same
// length and order: the fourth entry is the anonymous caller, who has no name.
const QString kSampleNumbers[] = {
    QStringLiteral("0311112222"), QStringLiteral("0455556666"), QStringLiteral("0662223333"),
    QStringLiteral("anonymous"),  QStringLiteral("0120987654"), QStringLiteral("09012345678"),
};
const QString kSampleNames[] = {
    QStringLiteral("山田商店"), QStringLiteral("株式会社サンプル"), QStringLiteral("鈴木 一郎"), QString(),
    QStringLiteral("北浜印刷"), QStringLiteral("Kestrel Support"),
};

QString sampleNumber(int sample, Folder folder)
{
    const QString& number = kSampleNumbers[sample % std::size(kSampleNumbers)];
    // A send result always has a destination; only callers can be anonymous.
    return folder == Folder::Send && number == QLatin1String("anonymous") ? QStringLiteral("0338765432") : number;
}

// Reads the error code, number, time and size of the message, so makeMessage() calls it only after
// those are set. The reservation line is left out when reserve is empty.
QString reportText(const Message& m, const QString& reserve)
{
    QStringList lines;
    lines << (m.errorCode == 0 ? QStringLiteral("送信結果：正常")
                               : QStringLiteral("送信結果：エラー（エラーコード %1）").arg(m.errorCode));
    lines << QStringLiteral("送信先：%1").arg(m.number);
    if (!reserve.isEmpty())
        lines << QStringLiteral("予約日時：%1").arg(reserve);
    lines << QStringLiteral("送信日時：%1").arg(formatServiceTime(m.time));
    lines << QStringLiteral("ページ数：%1").arg(m.size);
    return lines.join(QLatin1Char('\n'));
}

// A missing key passes, since the caller then uses its default. An explicit JSON null has a type
// of its own and is refused. Whole numbers are of type Double too, as JSON has one number type.
bool checkType(const QJsonObject& args, const char* key, QJsonValue::Type type, QString& error)
{
    const QJsonValue v = args.value(QLatin1String(key));
    if (v.isUndefined() || v.type() == type)
        return true;
    error = QStringLiteral("\"%1\" has the wrong type").arg(QLatin1String(key));
    return false;
}

// Checks all the types before the first assignment, so a refused command leaves the account
// untouched. Keys that are not given keep their present value, which lets addAccount() and
// modifyAccount() share it.
bool applyAccountFields(Account& account, const QJsonObject& args, QString& error)
{
    if (!checkType(args, "password", QJsonValue::String, error) ||
        !checkType(args, "enabled", QJsonValue::Bool, error) ||
        !checkType(args, "suspended", QJsonValue::Bool, error) ||
        !checkType(args, "service_point", QJsonValue::Double, error) ||
        !checkType(args, "limit", QJsonValue::String, error))
        return false;
    if (args.contains(QLatin1String("password")))
        account.password = args.value(QLatin1String("password")).toString();
    if (args.contains(QLatin1String("enabled")))
        account.enabled = args.value(QLatin1String("enabled")).toBool();
    if (args.contains(QLatin1String("suspended")))
        account.suspended = args.value(QLatin1String("suspended")).toBool();
    if (args.contains(QLatin1String("service_point")))
        account.servicePoint = args.value(QLatin1String("service_point")).toInt();
    if (args.contains(QLatin1String("limit")))
        account.limit = args.value(QLatin1String("limit")).toString();
    return true;
}

// A missing or non-string "folder" reads as an empty string and goes through the same lookup as a
// name. error is written only when there is no folder.
std::optional<Folder> folderArgument(const QJsonObject& args, QString& error)
{
    const auto folder = folderFromName(args.value(QLatin1String("folder")).toString());
    if (!folder)
        error = QStringLiteral("\"folder\" must be \"fax\", \"send\" or \"msg\"");
    return folder;
}

} // namespace

// Fills m but does not insert it; the caller does that and decides whether to raise a flag. The
// account is changed only in its lastTime. The steps build on each other: number, size and time
// come before the report that quotes them, and the overrides come last. A wrong type is refused
// before an id is used up, a size out of range only afterwards, which leaves a gap in the ids.
bool Service::makeMessage(Account& account, Folder folder, const QJsonObject& args, Micros at, Message& m,
                          QString& error)
{
    for (const char* key : {"number", "displayname", "datetime", "report", "filepath", "attachment"}) {
        if (!checkType(args, key, QJsonValue::String, error))
            return false;
    }
    if (!checkType(args, "is_read", QJsonValue::Bool, error) || !checkType(args, "pages", QJsonValue::Double, error) ||
        !checkType(args, "seconds", QJsonValue::Double, error) ||
        !checkType(args, "error_code", QJsonValue::Double, error) ||
        !checkType(args, "record", QJsonValue::Object, error) || !checkType(args, "omit", QJsonValue::Array, error))
        return false;
    // One index picks number, name and default size, so successive messages differ but a given
    // index yields the same content each time.
    const int sample = m_sampleIndex++;
    m.folder = folder;
    m.id = nextId();
    if (folder == Folder::Send)
        m.sendDetailId = m_nextDetailId++;
    m.number = args.contains(QLatin1String("number")) ? args.value(QLatin1String("number")).toString()
                                                      : sampleNumber(sample, folder);
    m.displayName = args.contains(QLatin1String("displayname")) ? args.value(QLatin1String("displayname")).toString()
                                                                : kSampleNames[sample % std::size(kSampleNames)];
    m.isRead = args.value(QLatin1String("is_read")).toBool(false);
    m.errorCode = args.value(QLatin1String("error_code")).toInt(0);
    m.attachment = QByteArray::fromBase64(args.value(QLatin1String("attachment")).toString().toLatin1());
    if (folder == Folder::Msg) {
        // The default lies between 4 and 43 seconds: sample 5 gives 4 + 35 = 39, sample 6 gives 4
        // + 42 % 40 = 6.
        m.size = args.value(QLatin1String("seconds")).toInt(4 + (sample * 7) % 40);
    } else if (args.contains(QLatin1String("pages"))) {
        // An explicit page count wins over the pages counted in the attachment.
        m.size = args.value(QLatin1String("pages")).toInt();
    } else {
        // Without a positive count from the attachment the size runs through 1, 2 and 3 pages with
        // the sample index.
        const int attached = countTiffPages(m.attachment);
        m.size = attached > 0 ? attached : 1 + sample % 3;
    }
    // Also catches an attachment with more than 200 pages. It stands before the time is chosen, so
    // a refused message does not move lastTime.
    if (m.size < 0 || m.size > (folder == Folder::Msg ? 600 : 200)) {
        error = QStringLiteral("\"pages\" must be 0 to 200, \"seconds\" 0 to 600");
        return false;
    }
    if (args.contains(QLatin1String("datetime"))) {
        m.dateText = args.value(QLatin1String("datetime")).toString();
        // The text is kept as given even when it can't be parsed, so a test can serve an odd date.
        // The message then still gets a time from nextTime(), which "/diff" compares with.
        const auto given = parseDateTime(m.dateText);
        Micros& last = account.lastTime[static_cast<size_t>(folder)];
        m.time = given ? *given : nextTime(account, folder, at);
        // Only ever moves forward. A message dated in the past keeps its own time, while the next
        // automatic time still follows the latest one of the folder.
        last = std::max(last, m.time);
    } else {
        m.time = nextTime(account, folder, at);
        m.dateText = folder == Folder::Send ? formatSendAt(m.time) : formatReceivedAt(m.time);
    }
    const QString kind = folder == Folder::Fax    ? QStringLiteral("fax")
                         : folder == Folder::Send ? QStringLiteral("send")
                                                  : QStringLiteral("voice");
    // Uses the generated id, as the override further down has not been applied yet. A fax with id
    // 1001 for the account 0312345678 gets "/kestrel/fax/0312345678/1001.tif".
    m.filePath =
        args.contains(QLatin1String("filepath"))
            ? args.value(QLatin1String("filepath")).toString()
            : QStringLiteral("/kestrel/%1/%2/%3.%4")
                  .arg(kind, account.tel, m.id, folder == Folder::Msg ? QStringLiteral("wav") : QStringLiteral("tif"));
    m.report = args.contains(QLatin1String("report"))
                   ? args.value(QLatin1String("report")).toString()
                   : reportText(m, args.value(QLatin1String("reserve_datetime")).toString());
    m.recordOverrides = args.value(QLatin1String("record")).toObject();
    for (const QJsonValue& key : args.value(QLatin1String("omit")).toArray())
        m.omit.append(key.toString());
    // A test that sets the id key looks the message up by that id afterwards.
    const QJsonValue idOverride =
        m.recordOverrides.value(folder == Folder::Send ? QLatin1String("send_id") : QLatin1String("receive_id"));
    // Only a string replaces the id; with a value of another type m.id stays the generated one.
    if (idOverride.isString())
        m.id = idOverride.toString();
    // Follows the same idea for the number that "/data" compares for send results; only a JSON
    // number is taken over.
    const QJsonValue detailOverride = m.recordOverrides.value(QLatin1String("send_detail_id"));
    if (detailOverride.isDouble())
        m.sendDetailId = detailOverride.toInteger();
    return true;
}

QJsonObject Service::addAccount(const QJsonObject& args)
{
    std::lock_guard lock(m_mutex);
    const QString tel = args.value(QLatin1String("tel")).toString();
    // A "tel" that is not a string reads as empty and is refused here as well. The number becomes
    // the map key, so it has to be known before anything is stored.
    if (tel.isEmpty() || !args.value(QLatin1String("password")).isString())
        return failed(QStringLiteral("\"tel\" and \"password\" are required"));
    if (m_accounts.count(tel))
        return failed(QStringLiteral("the account exists"));
    // Built on the side and stored only once its fields have passed, so a failed command leaves no
    // half-made account.
    Account account;
    account.tel = tel;
    QString error;
    if (!applyAccountFields(account, args, error))
        return failed(error);
    m_accounts.emplace(tel, std::move(account));
    return ok();
}

QJsonObject Service::modifyAccount(const QJsonObject& args)
{
    std::lock_guard lock(m_mutex);
    Account* account = findAccount(args.value(QLatin1String("tel")).toString());
    if (!account)
        return failed(QStringLiteral("no such account"));
    QString error;
    // Works on a copy and writes it back only on success. "tel" is not among the fields that can
    // change, so the account goes on matching its key in the map.
    Account changed = *account;
    if (!applyAccountFields(changed, args, error))
        return failed(error);
    *account = std::move(changed);
    return ok();
}

QJsonObject Service::getAccount(const QJsonObject& args)
{
    std::lock_guard lock(m_mutex);
    const Account* account = findAccount(args.value(QLatin1String("tel")).toString());
    if (!account)
        return failed(QStringLiteral("no such account"));
    return ok({{QStringLiteral("account"), account->toJson()}});
}

QJsonObject Service::addMessage(const QJsonObject& args)
{
    std::lock_guard lock(m_mutex);
    Account* account = findAccount(args.value(QLatin1String("tel")).toString());
    if (!account)
        return failed(QStringLiteral("no such account"));
    QString error;
    const auto folder = folderArgument(args, error);
    // Either check leaves its message in error. The folder is tested first, so *folder is valid
    // from here on.
    if (!folder || !checkType(args, "notify", QJsonValue::Bool, error))
        return failed(error);
    Message message;
    if (!makeMessage(*account, *folder, args, nowMicros(), message, error))
        return failed(error);
    // Has to be built before the insertion, which moves the message away.
    const QJsonObject answer{{QStringLiteral("id"), message.id}, {QStringLiteral("record"), message.record()}};
    account->insert(std::move(message));
    // Without "notify" the arrival is flagged. With false the message lies in the folder but the
    // next "/new" does not announce it.
    if (args.value(QLatin1String("notify")).toBool(true))
        account->raiseFlag(*folder);
    return ok(answer);
}

// Takes no lock itself, because addMessage() does and locking twice would hang. Only the number
// and the folder are passed on, so the content comes from the samples whatever else args holds.
QJsonObject Service::addArrival(const QJsonObject& args)
{
    QJsonObject plain{{QStringLiteral("tel"), args.value(QLatin1String("tel"))},
                      {QStringLiteral("folder"), args.value(QLatin1String("folder"))},
                      {QStringLiteral("notify"), true}};
    return addMessage(plain);
}

QJsonObject Service::raiseFlags(const QJsonObject& args)
{
    std::lock_guard lock(m_mutex);
    Account* account = findAccount(args.value(QLatin1String("tel")).toString());
    if (!account)
        return failed(QStringLiteral("no such account"));
    // Flags are only added: false or a missing key leaves a raised flag as it is. They go down
    // again when "/new" reports them.
    account->flagFax = account->flagFax || args.value(QLatin1String("fax")).toBool();
    account->flagVoice = account->flagVoice || args.value(QLatin1String("voice")).toBool();
    account->flagSendResult = account->flagSendResult || args.value(QLatin1String("send_result")).toBool();
    return ok();
}

QJsonObject Service::endSession(const QJsonObject& args)
{
    std::lock_guard lock(m_mutex);
    Account* account = findAccount(args.value(QLatin1String("tel")).toString());
    if (!account)
        return failed(QStringLiteral("no such account"));
    // Drops the session but keeps messages, flags and reservations. The client's next request with
    // the old ids is answered with "session_result" false.
    account->session.reset();
    return ok();
}

QJsonObject Service::completeSends(const QJsonObject& args)
{
    std::lock_guard lock(m_mutex);
    const QString tel = args.value(QLatin1String("tel")).toString();
    // An empty number stands for all accounts, so an unknown one must fail here instead of quietly
    // completing nothing.
    if (!tel.isEmpty() && !findAccount(tel))
        return failed(QStringLiteral("no such account"));
    const int errorCode = args.value(QLatin1String("error_code")).toInt(0);
    const Micros now = nowMicros();
    int completed = 0;
    for (auto& [accountTel, account] : m_accounts) {
        if (!tel.isEmpty() && accountTel != tel)
            continue;
        // Completes the reservations whether or not they are due, all with the same error code.
        // completeSend() must not alter account.pending while this loop walks it; the list is
        // emptied afterwards in one go.
        for (const PendingSend& pending : account.pending) {
            completeSend(account, pending, errorCode, now);
            ++completed;
        }
        account.pending.clear();
    }
    return ok({{QStringLiteral("completed"), completed}});
}

QJsonObject Service::setEnv(const QJsonObject& args)
{
    std::lock_guard lock(m_mutex);
    QString error;
    // All types are checked before the first value is set, so a refused command changes none of
    // them.
    for (const char* key : {"Interval", "InfoInterval", "FaxInterval", "LoginInterval"}) {
        if (!checkType(args, key, QJsonValue::Double, error))
            return failed(error);
    }
    if (!checkType(args, "UpdTime", QJsonValue::String, error))
        return failed(error);
    // The current value is the fallback, so a missing key, or a number that is not whole, keeps
    // the interval as it is.
    m_interval = args.value(QLatin1String("Interval")).toInt(m_interval);
    m_infoInterval = args.value(QLatin1String("InfoInterval")).toInt(m_infoInterval);
    m_faxInterval = args.value(QLatin1String("FaxInterval")).toInt(m_faxInterval);
    m_loginInterval = args.value(QLatin1String("LoginInterval")).toInt(m_loginInterval);
    // Asks for the key first, since a missing one would read as an empty string and end a fixed
    // time set earlier.
    if (args.contains(QLatin1String("UpdTime")))
        m_updTime = args.value(QLatin1String("UpdTime")).toString();
    return ok();
}

// The intervals repeat the initial values in Service.h and must be kept equal to them. The
// counters for ids, logins and samples go on, so generated ids from before the reset do not come
// up again. An empty m_demoTel stops the demo arrivals; startDemo() sets the next arrival time
// anew.
void Service::reset()
{
    std::lock_guard lock(m_mutex);
    m_accounts.clear();
    m_interval = 60;
    m_infoInterval = 300;
    m_faxInterval = 60;
    m_loginInterval = 3600;
    m_updTime.clear();
    m_demoTel.clear();
    m_demoInterval = 0;
}

void Service::startDemo(const QString& tel, const QString& password, int intervalSeconds)
{
    std::lock_guard lock(m_mutex);
    Account account;
    account.tel = tel;
    account.password = password;
    account.servicePoint = 1250;
    const Micros now = nowMicros();
    constexpr Micros hour = 3600 * kMicrosPerSecond;
    // Oldest first, so every folder's times keep rising as a live service's would.
    const Micros ages[] = {120 * hour, 70 * hour, 26 * hour, 5 * hour, hour / 3};
    QString error;
    for (size_t i = 0; i < std::size(ages); ++i) {
        for (const Folder folder : kFolders) {
            // Send results are made only for the first, third and fifth age.
            if (folder == Folder::Send && i % 2 == 1)
                continue;
            // The three oldest ages, 120, 70 and 26 hours, are read; those of 5 hours and 20
            // minutes are unread.
            QJsonObject args{{QStringLiteral("is_read"), i < 3}};
            // Gives the demo one failed send, the one from 26 hours ago.
            if (folder == Folder::Send && i == 2)
                args.insert(QStringLiteral("error_code"), 3);
            Message message;
            // The local account collects lastTime from call to call, which keeps the times in
            // order. No flag is raised, so the first "/new" does not announce these messages.
            if (makeMessage(account, folder, args, now - ages[i], message, error))
                account.insert(std::move(message));
        }
    }
    // Replaces an account that already has this number, together with its session and messages.
    m_accounts[tel] = std::move(account);
    m_demoTel = tel;
    // At least one second; with zero or less an arrival would be due at each call of
    // demoArrivals().
    m_demoInterval = static_cast<Micros>(std::max(1, intervalSeconds)) * kMicrosPerSecond;
    m_nextDemoArrival = now + m_demoInterval;
}

void Service::demoArrivals(Micros now)
{
    // Runs on each request and each tick with the lock held, so most of the work is finding that
    // nothing is due.
    if (m_demoTel.isEmpty() || now < m_nextDemoArrival)
        return;
    Account* account = findAccount(m_demoTel);
    if (!account)
        return;
    // Mostly faxes and voice messages, now and then a send result; one per interval, never a burst after a pause.
    static constexpr Folder kCycle[] = {Folder::Fax, Folder::Msg, Folder::Fax, Folder::Msg, Folder::Send};
    // The count selects the folder in turn: five arrivals give two faxes, two voice messages and
    // one send result, then it starts over.
    const Folder folder = kCycle[m_demoCount++ % std::size(kCycle)];
    Message message;
    QString error;
    if (makeMessage(*account, folder, {}, now, message, error)) {
        account->insert(std::move(message));
        account->raiseFlag(folder);
    }
    // Counts from now, not from the missed due time. With a 60 s interval, an arrival due at 100 s
    // but handled at 400 s is followed by the next at 460 s.
    m_nextDemoArrival = now + m_demoInterval;
}

} // namespace KestrelSim
