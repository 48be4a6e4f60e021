/*
 * Produces the headings and cell texts of the message list, the id parameters of a request and the
 * row to select after a deletion. Dates go first through a strict reader of the service's own
 * form; only when the shape differs does the general parser try the text. A date that cannot be
 * read is shown as it came.
 */
#include "server_folders/ServerListCells.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/TextDigits.h"
#include "platform/Cp932.h"
#include "service/httpCovCls.h"

#include <QRegularExpression>

#include <optional>

namespace KestrelApp::ServerList {

FolderHeaders HeadersFor(SEL_FOLDER folder)
{
    switch (folder) {
    case SEL_FOLDER::MSRecvFax:
        return {QStringLiteral("受信結果"), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("枚数")};
    case SEL_FOLDER::MSSendFax:
        return {QStringLiteral("送信結果"), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("枚数")};
    case SEL_FOLDER::MSMessage:
        return {QStringLiteral("受信結果"), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("秒数")};
    default:
        return {QStringLiteral("ファイル名"), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("サイズ")};
    }
}

bool IsServerFolder(SEL_FOLDER folder)
{
    return folder == SEL_FOLDER::MSRecvFax || folder == SEL_FOLDER::MSSendFax || folder == SEL_FOLDER::MSMessage;
}

namespace {

// A trailing offset after a time of day ("+09", "+0900", "-05:30", "Z"); the service's time is taken as written.
QString withoutOffset(const QString& text)
{
    // An offset is cut only behind a time of day, so the "-05" ending a bare date such as
    // "2024-01-05" stays. "10:20:30+0900" becomes "10:20:30".
    static const QRegularExpression offset(
        QStringLiteral("^(.*[0-9]:[0-9]{2}(?::[0-9]{2})?)\\s*(?:Z|[+-][0-9]{2}(?::?[0-9]{2})?)$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch m = offset.match(trimmed);
    return m.hasMatch() ? m.captured(1) : trimmed;
}

QDateTime parseOne(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const QDateTime parsed = CommonFuncCls::ParseDateTime(withoutOffset(text));
    if (parsed.isValid())
        return parsed;
    return {};
}

// The form the service writes, read directly: "yyyy-MM-dd HH:mm:ss", an optional fraction and offset
// ("Z", "+09", "+0900", "+09:00").
std::optional<QDateTime> serviceForm(QStringView text)
{
    using namespace TextDigits;
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, unused = 0;
    if (!(read(text, pos, 4, 4, year) && skip(text, pos, u'-') && read(text, pos, 2, 2, month) &&
          skip(text, pos, u'-') && read(text, pos, 2, 2, day) && skip(text, pos, u' ') &&
          read(text, pos, 2, 2, hour) && skip(text, pos, u':') && read(text, pos, 2, 2, minute) &&
          skip(text, pos, u':') && read(text, pos, 2, 2, second)))
        return std::nullopt;
    if (skip(text, pos, u'.')) {
        if (!read(text, pos, 1, 1, unused))
            return std::nullopt;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
    }
    // After a "Z" nothing more is accepted. A sign needs two digits, and whatever follows them
    // must be two more, with or without a colon.
    if (!skip(text, pos, u'Z') && (skip(text, pos, u'+') || skip(text, pos, u'-'))) {
        if (!read(text, pos, 2, 2, unused))
            return std::nullopt;
        if (pos < text.size()) {
            skip(text, pos, u':');
            if (!read(text, pos, 2, 2, unused))
                return std::nullopt;
        }
    }
    if (pos != text.size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The two failures differ: a text of another shape gave nullopt above and goes on to the
    // general parser, while the right shape with an impossible date such as 2024-02-30 gives an
    // invalid time that is final.
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

QDateTime ParseServiceDateTime(const QString& text)
{
    // The whole text read as a date and time, or else the part before its first ".": for the service's own form
    // both readings give the same time to the second, which is all that is shown or stamped.
    if (const auto direct = serviceForm(text))
        return *direct;
    QDateTime parsed = parseOne(text);
    if (parsed.isValid())
        return parsed;
    // A fraction after the seconds keeps withoutOffset() from finding an offset; cutting at the
    // first dot drops both.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        parsed = parseOne(text.left(dot));
    return parsed;
}

QString DateCell(const QString& dateText)
{
    if (dateText.isEmpty())
        return {};
    const QDateTime parsed = ParseServiceDateTime(dateText);
    if (!parsed.isValid())
        return dateText;
    return parsed.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString SizeCell(SEL_FOLDER folder, qint32 size)
{
    // Here size is a number of seconds: 12 gives "約12秒". ListViewItemComparer tells the kinds of
    // cells apart by their text alone, so these wordings have to stay in step with it.
    if (folder == SEL_FOLDER::MSMessage) {
        if (size == 0)
            return QStringLiteral("未録音");
        return QStringLiteral("約") + QString::number(size) + QStringLiteral("秒");
    }
    return QString::number(size) + QStringLiteral("枚");
}

QByteArray IdListText(const QStringList& ids, const char* key)
{
    QByteArray text;
    // Every pair starts with "&", so the result is meant to follow other parameters: ids 1 and 2
    // with the key "id" give "&id=1&id=2". The conversion to CP932 comes first because URL escapes
    // stand for bytes.
    for (const QString& id : ids)
        text += '&' + QByteArray(key) + '=' + httpCovCls::UrlEncode(Platform::toCp932(id));
    return text;
}

int SelectionAfterDelete(int highestSelected, int rowCount)
{
    if (rowCount <= 0 || highestSelected < 0)
        return -1;
    // The row that moved up into the place is chosen, or the last one if the place is gone: with 5
    // rows left, 2 stays 2 and 7 becomes 4.
    return highestSelected < rowCount ? highestSelected : rowCount - 1;
}

} // namespace KestrelApp::ServerList
