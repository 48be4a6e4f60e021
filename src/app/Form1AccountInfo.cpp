// The account information panel (usage time limit and service points) and the status bar texts.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/CommonFuncCls.h"
#include "platform/Cp932.h"

#include <QFrame>
#include <QLabel>

#include <exception>

namespace KestrelApp {

namespace {

// Light red: little time or few points are left.
const QColor kWarning(255, 128, 128);
// Dark text on the light red, whatever the desktop's palette: light text of a dark palette would be hard to read.
const QColor kWarningText(0, 0, 0);
constexpr int kTimeLimitWarningDays = 30;
constexpr qint32 kPointWarning = 300;

void paintBackground(QLabel* label, bool warning)
{
    if (!warning) {
        // The normal background is the control colour the labels inherit.
        label->setPalette(QPalette());
        return;
    }
    // The labels sit in the tool bar, which paints its widgets with the button colour: the role the label paints
    // its background with is not necessarily the window's, so both are set, in every state (the tool bar is
    // disabled while an operation runs).
    QPalette palette = label->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, kWarning);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, kWarningText);
    label->setPalette(palette);
}

// The service's date text as a date; invalid when it is none.
QDateTime serviceDate(const QByteArray& text)
{
    const QString value = Platform::fromCp932(text);
    if (!CommonFuncCls().IsDate(value))
        return {};
    return CommonFuncCls::ParseDateTime(value);
}

// Whole days from the service's day to the limit's day, plus one: the days the subscriber still has.
bool remainingDays(const QDateTime& updTime, const QDateTime& limit, qint64& days)
{
    if (!updTime.isValid() || !limit.isValid())
        return false;
    days = updTime.date().daysTo(limit.date()) + 1;
    return true;
}

// "#,##0": 1234 gives 1,234.
QString thousands(qint32 value)
{
    const QString digits = QString::number(value < 0 ? -static_cast<qint64>(value) : static_cast<qint64>(value));
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += QLatin1Char(',');
        text += digits.at(i);
    }
    return value < 0 ? QLatin1Char('-') + text : text;
}

} // namespace

void Form1::setUserInfomatinDisp()
{
    setTimeLimit();
    setPoint();
}

void Form1::setTimeLimit()
{
    try {
        const QDateTime limit = serviceDate(httpCov.szLimit);
        if (!limit.isValid()) {
            lblTimeLimit->setText(QStringLiteral("----/--/--"));
            paintBackground(lblTimeLimit, false);
            return;
        }
        qint64 days = 0;
        // Without the service's day the colour stays as it was.
        if (remainingDays(serviceDate(httpCov.szUpdTime), limit, days))
            paintBackground(lblTimeLimit, days <= kTimeLimitWarningDays);
        lblTimeLimit->setText(limit.toString(QStringLiteral("yyyy/MM/dd")));
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("setTimeLimit"), QString::fromLocal8Bit(e.what()));
    }
}

void Form1::setPoint()
{
    lblPoint->setText(thousands(httpCov.nServicePoint));
    paintBackground(lblPoint, !httpCov.szLimit.isEmpty() && httpCov.nServicePoint <= kPointWarning);
}

void Form1::setUserInfomationClear()
{
    lblTimeLimit->setText(QStringLiteral("----/--/--"));
    lblPoint->setText(QStringLiteral("0"));
    paintBackground(lblTimeLimit, false);
    paintBackground(lblPoint, false);
}

bool Form1::checkTimeLimit() const
{
    qint64 days = 0;
    return remainingDays(serviceDate(httpCov.szUpdTime), serviceDate(httpCov.szLimit), days) && days <= 0;
}

void Form1::setStatusAutoInfo(bool bIsValue)
{
    Form1Log::Start("setStatusAutoInfo");
    const auto onOff = [bIsValue](qint32 setting) {
        return bIsValue && setting == 1 ? QStringLiteral("ON") : QStringLiteral("OFF");
    };
    statusBarPanels[1]->setText(QStringLiteral(" 自動更新: %1").arg(onOff(xmlData.nUpdateAutomaticOperation)));
    statusBarPanels[2]->setText(QStringLiteral(" 自動FAX印刷: %1").arg(onOff(xmlData.nFaxPrintAutomaticOperation)));
    Form1Log::End("setStatusAutoInfo");
}

void Form1::SetInfoVisible(bool bFlg)
{
    // Only the folder-name header form is ever asked for.
    if (bFlg)
        return;
    FolderNameLbl->setVisible(true);
    lklFolderInfo->setVisible(false);
    lklFolderInfo->clear();
}

} // namespace KestrelApp
