// The service's web front end: start page, login page, file-fax page, send list and help.
#include "Service.h"

#include "foundation/Crypt.h"
#include "platform/Cp932.h"

namespace KestrelSim {

namespace {

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Only the title is escaped. The body goes in as markup, so callers must pass user data through
// escaped first. Both values are given to one arg call, which keeps a "%2" inside the title from
// being replaced by the body.
QString document(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<h1>%1</h1>\n%2</body></html>\n")
        .arg(escaped(title), body);
}

// The value of a raw query parameter, percent-decoded; the scrambled codes are plain ASCII.
QByteArray queryValue(const QByteArray& query, const QByteArray& name)
{
    for (const QByteArray& pair : query.split('&')) {
        // Splitting at the first "=" keeps later ones in the value. Pairs without "=" or with an
        // empty name are skipped, and the first pair with the right name wins.
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0 && pair.left(eq) == name)
            return percentDecode(pair.mid(eq + 1));
    }
    return {};
}

// The web session's cookies, set by the start page. The "key=" entry's value is colon-separated and ends with
// "<number>@<host>"; a second cookie follows it, so a browser's cookie text has a ";" after the entry.
void setSessionCookies(Reply& reply, const Account& account)
{
    // For the number 0312345678 the entry reads "key=ks:web:0312345678@kestrel". Each cookie needs
    // a Set-Cookie header of its own.
    const QByteArray tel = account.tel.toLatin1();
    reply.headers.append({"Set-Cookie", "key=ks:web:" + tel + "@kestrel; Path=/; Secure; SameSite=Lax"});
    reply.headers.append({"Set-Cookie", QByteArray("ks_lang=ja; Path=/; Secure; SameSite=Lax")});
}

} // namespace

// Looks the account up by the posted number and compares the password as plain text. A missing
// field, unknown number, wrong password or disabled account all give null, so the page cannot tell
// them apart.
Account* Service::formAccount(const FormFields& fields)
{
    if (!fields.has("ks_telnumber") || !fields.has("password"))
        return nullptr;
    Account* account = findAccount(fields.text("ks_telnumber"));
    if (!account || account->password != fields.text("password") || !account->enabled)
        return nullptr;
    return account;
}

// The same check as formAccount, for links that carry the login in the query: C1 holds the number
// and C2 the password.
Account* Service::pageAccount(const QByteArray& query)
{
    QByteArray tel;
    QByteArray password;
    // Both codes must decode, and a missing one reaches the decoder as an empty array. The decoded
    // bytes are CP932 and need converting before they are compared with the account's QString
    // values.
    if (KestrelApp::Crypt_Decode(queryValue(query, "C1"), tel) != KestrelApp::CryptDecodeResult::Decoded ||
        KestrelApp::Crypt_Decode(queryValue(query, "C2"), password) != KestrelApp::CryptDecodeResult::Decoded)
        return nullptr;
    Account* account = findAccount(KestrelApp::Platform::fromCp932(tel));
    if (!account || account->password != KestrelApp::Platform::fromCp932(password) || !account->enabled)
        return nullptr;
    return account;
}

// Answers the login and help pages to anyone, then refuses unknown paths, and only then looks for
// an account. An unknown path therefore gives 404 even without a login, and a known one without a
// valid login gives 403.
Reply Service::page(const Incoming& request)
{
    if (request.method != "GET" && request.method != "POST")
        return htmlReply(document(QStringLiteral("405"), {}), 405);
    const QString& path = request.path;
    if (path == QLatin1String("/login")) {
        return htmlReply(
            document(QStringLiteral("WebKestrel ログイン"),
                     QStringLiteral("<form method=\"post\" action=\"/start\">\n"
                                    "<p>「Kestrel」電話番号 <input name=\"ks_telnumber\" maxlength=\"13\"></p>\n"
                                    "<p>パスワード <input name=\"password\" type=\"password\" maxlength=\"16\"></p>\n"
                                    "<p><button type=\"submit\">ログイン</button></p>\n</form>\n")));
    }
    // The help address is accepted with and without its final slash.
    if (path == QLatin1String("/information/help/ts/") || path == QLatin1String("/information/help/ts")) {
        return htmlReply(document(
            QStringLiteral("Tessela ヘルプ"),
            QStringLiteral(
                "<p>Tessela は「Kestrel」に届いたFAXとメッセージを受け取り、FAXを送信するプログラムです。</p>\n"
                "<ul><li>受信FAX</li><li>FAX送信履歴</li><li>メッセージ</li></ul>\n")));
    }
    // These three pages need an account; the flags also choose the page to build once it is found.
    const bool start = path == QLatin1String("/start");
    const bool fileFax = path == QLatin1String("/filefax");
    const bool sendList = path == QLatin1String("/sendlist");
    if (!start && !fileFax && !sendList)
        return htmlReply(document(QStringLiteral("ページが見つかりません"), {}), 404);

    const Account* account = pageAccount(request.query);
    // The login form posts the number and password to the start page.
    if (!account && start && request.method == "POST" && !request.query.contains("C1="))
        account = formAccount(request.fields);
    // Form fields are tried only for a POST to the start page whose query has no "C1=", so codes
    // that fail to decode or match are not rescued by a form.
    if (!account)
        return htmlReply(document(QStringLiteral("WebKestrel"), QStringLiteral("<p>認証できませんでした。</p>\n")),
                         403);
    // Every page behind the login starts with this line, already escaped because document inserts
    // the body unchanged.
    const QString who = QStringLiteral("<p class=\"account\">%1</p>\n").arg(escaped(account->tel));

    if (start) {
        int unread = 0;
        // Only faxes and messages count as unread; entries in the Send folder are left out.
        for (const Folder f : {Folder::Fax, Folder::Msg}) {
            for (const Message& m : account->folder(f))
                unread += m.isRead ? 0 : 1;
        }
        Reply reply = htmlReply(document(QStringLiteral("WebKestrel"),
                                         who + QStringLiteral("<p>未開封 %1 件</p>\n<p>利用期限 %2 / ポイント %3</p>\n")
                                                   .arg(unread)
                                                   .arg(escaped(account->limit))
                                                   .arg(account->servicePoint)));
        // The start page is the only one that sets the cookies, and it does so after either kind
        // of login.
        setSessionCookies(reply, *account);
        return reply;
    }
    // The form names its inputs "destination_number" and "send_file", the names Service::send
    // reads. It has no action, so a browser posts it back to this page's own address.
    if (fileFax) {
        return htmlReply(document(QStringLiteral("ファイルFAX送信"),
                                  who + QStringLiteral("<form method=\"post\" enctype=\"multipart/form-data\">\n"
                                                       "<p>送信先 <input name=\"destination_number\"></p>\n"
                                                       "<p><input type=\"file\" name=\"send_file\"></p>\n"
                                                       "<p><button type=\"submit\">送信</button></p>\n</form>\n")));
    }
    // The progress window keeps reloading while the page says "send_on" and stops at "send_off".
    QString rows;
    // Waiting sends come first and are all listed; the limit below applies to finished ones.
    for (const PendingSend& p : account->pending) {
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>送信待ち</td></tr>\n")
                    .arg(escaped(p.destination), escaped(p.reserveText))
                    .arg(p.pages);
    }
    int shown = 0;
    for (const Message& m : account->folder(Folder::Send)) {
        // The comparison uses the value before the increment, so ten finished sends get a row and
        // the loop stops at the eleventh.
        if (shown++ == 10)
            break;
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                    .arg(escaped(m.number), escaped(m.dateText))
                    .arg(m.size)
                    .arg(m.errorCode == 0 ? QStringLiteral("正常") : QStringLiteral("エラー"));
    }
    // The state depends on the pending list alone: one fax still waiting, even for a reservation
    // far ahead, keeps it at "send_on".
    const QString state = account->pending.empty() ? QStringLiteral("send_off") : QStringLiteral("send_on");
    return htmlReply(document(QStringLiteral("FAX送信一覧"),
                              who + QStringLiteral("<p id=\"state\">%1</p>\n<table>\n"
                                                   "<tr><th>送信先</th><th>日時</th><th>枚数</th><th>状態</th></tr>\n"
                                                   "%2</table>\n")
                                        .arg(state, rows)));
}

} // namespace KestrelSim
