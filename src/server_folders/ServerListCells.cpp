#include "server_folders/ServerListCells.h"

#include "foundation/CommonFuncCls.h"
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

// The form the service writes, read directly: "yyyy-MM-dd HH:mm:ss", an optional fraction and offset.
std::optional<QDateTime> serviceForm(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2}) "
                       "([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.[0-9]+)?(?:Z|[+-][0-9]{2}(?::?[0-9]{2})?)?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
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
    for (const QString& id : ids)
        text += '&' + QByteArray(key) + '=' + httpCovCls::UrlEncode(Platform::toCp932(id));
    return text;
}

int SelectionAfterDelete(int highestSelected, int rowCount)
{
    if (rowCount <= 0 || highestSelected < 0)
        return -1;
    return highestSelected < rowCount ? highestSelected : rowCount - 1;
}

} // namespace KestrelApp::ServerList
