// tessela-send: queues a fax of documents for the logged-in account of the running Tessela, from a script. The
// program makes it as its send window would and puts it in the waiting-fax folder; this prints what was queued or
// why nothing was, and exits 0 only when the fax is there.
#include "platform/FaxRequests.h"
#include "platform/Paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>

#include <cstdio>

namespace {

// The statuses a script can branch on. The enum is unscoped so that its values convert to the int
// that fail() takes and main() returns.
enum Exit {
    Queued = 0,
    Refused = 1,
    Usage = 2,
    NotRunning = 3,
};

// Making a fax of many pages takes a while; a program that does not answer in this time has hung.
constexpr int kAnswerMs = 10 * 60 * 1000;

// Goes to standard error, so standard output carries nothing but a result or the help text.
// Handing the code back lets a caller report and leave in one statement.
int fail(const QString& why, int code)
{
    QTextStream(stderr) << "tessela-send: " << why << Qt::endl;
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessela-send"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "文書（PDF・画像）をFAXにして、起動中のTesselaのログイン中のアカウントの送信待ちFAXに入れます。"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("送信先のFAX番号（数字とハイフン）"),
                                QStringLiteral("NUMBER"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("送信先の名前"), QStringLiteral("NAME"));
    const QCommandLineOption at(QStringLiteral("at"), QStringLiteral("予約送信の日時（\"yyyy-MM-dd HH:mm\"）"),
                                QStringLiteral("DATETIME"));
    const QCommandLineOption standard(QStringLiteral("standard"),
                                      QStringLiteral("標準の画質（204×98）で作成します（既定はファイン 204×196）"));
    const QCommandLineOption photo(QStringLiteral("photo"), QStringLiteral("写真として作成します（既定は文字）"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("この説明を表示します"));
    parser.addOptions({to, name, at, standard, photo, help});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("送信する文書（PDF・PNG・JPEG・TIFFなど）"),
                                 QStringLiteral("FILE..."));
    // parse() leaves errors to this code; process() would end the program itself with status 1,
    // which here means Refused instead of Usage.
    if (!parser.parse(QCoreApplication::arguments())) {
        // Empty when parsing failed for another reason, such as --to without its value;
        // errorText() then explains. Of several unknown options, the first is named.
        const QStringList unknown = parser.unknownOptionNames();
        return fail(
            unknown.isEmpty()
                ? QStringLiteral("オプションを読み取れません（%1）。--help で使い方を表示します。")
                      .arg(parser.errorText())
                : QStringLiteral("知らないオプションです：--%1（--help で使い方を表示します）").arg(unknown.first()),
            Usage);
    }
    // Tested before the required arguments, so --help works alone. It also ends with 0, though
    // nothing was queued.
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        return Queued;
    }
    // A number of nothing but spaces counts as missing. Its characters are not checked here.
    if (!parser.isSet(to) || parser.value(to).trimmed().isEmpty())
        return fail(QStringLiteral("送信先のFAX番号を --to で指定して下さい。"), Usage);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return fail(QStringLiteral("送信する文書を指定して下さい。"), Usage);
    // Stays invalid without --at; the request and the final message both read that as no
    // reservation.
    QDateTime reservation;
    if (parser.isSet(at)) {
        // The text must fit the pattern and name a real date: "2025-02-30 10:00" is refused. A
        // time already past is not refused here.
        reservation = QDateTime::fromString(parser.value(at), QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!reservation.isValid())
            return fail(
                QStringLiteral("予約日時は \"yyyy-MM-dd HH:mm\" の形で指定して下さい：%1").arg(parser.value(at)),
                Usage);
    }
    // Paths are made absolute because the running program has its own working directory: a.pdf
    // given in /tmp/x goes out as /tmp/x/a.pdf. One bad file ends the run before anything is
    // asked.
    QJsonArray absolute;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.exists())
            return fail(QStringLiteral("%1がありません。").arg(file), Refused);
        if (!info.isFile() || !info.isReadable())
            return fail(QStringLiteral("%1を読めません。").arg(file), Refused);
        absolute.append(info.absoluteFilePath());
    }

    QJsonObject request{
        {QStringLiteral("command"), QStringLiteral("send")}, {QStringLiteral("to"), parser.value(to)},
        {QStringLiteral("name"), parser.value(name)},        {QStringLiteral("standard"), parser.isSet(standard)},
        {QStringLiteral("photo"), parser.isSet(photo)},      {QStringLiteral("files"), absolute}};
    // The key is present only for a reservation.
    if (reservation.isValid())
        request.insert(QStringLiteral("at"), reservation.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    QJsonObject answer;
    QString error;
    bool notRunning = false;
    const QString socket = KestrelApp::Platform::faxRequestSocketPath(KestrelApp::Platform::runtimeDir());
    // False means no usable answer came; notRunning then picks both the message and the status, so
    // a script can tell a program to start from other failures.
    if (!KestrelApp::Platform::askFaxRequest(socket, request, kAnswerMs, answer, error, &notRunning))
        return fail(notRunning ? QStringLiteral("Tesselaが起動していません。Tesselaを起動してログインして下さい。")
                               : error,
                    notRunning ? NotRunning : Refused);
    // An answer can still be a refusal, with its reason under "error". A missing "ok" reads as
    // false.
    if (!answer.value(QStringLiteral("ok")).toBool())
        return fail(answer.value(QStringLiteral("error")).toString(), Refused);

    // For the message only; the request has already gone out with the values as typed.
    QString to_ = parser.value(to).trimmed();
    if (!parser.value(name).trimmed().isEmpty())
        to_ += QStringLiteral("（%1）").arg(parser.value(name).trimmed());
    QTextStream out(stdout);
    // The recipient and the time go in through one arg() call, which fills %3 and %4 together, so
    // a recipient name containing "%4" is printed as typed.
    out << QStringLiteral("送信待ちFAXに入れました：%1（%2ページ、宛先 %3、%4）")
               .arg(answer.value(QStringLiteral("file")).toString())
               .arg(answer.value(QStringLiteral("pages")).toInt())
               .arg(to_, reservation.isValid()
                             ? QStringLiteral("予約 ") + reservation.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                             : QStringLiteral("すぐに送信"))
        << Qt::endl;
    return Queued;
}
