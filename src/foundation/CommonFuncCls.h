#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string>

namespace KestrelApp {

// Stateless helpers used everywhere: the daily log, elapsed-time and date arithmetic, number and date checks,
// sound, posting window messages, the wait that keeps the window alive, and code page conversion.
class CommonFuncCls
{
public:
    // One line of the day's log file; never fails towards the caller.
    void OutPutLog(const QString& telNo, const QString& funcName, const QString& message, bool mark) const;
    // OutPutLog when logClass is 1, nothing otherwise.
    void OutPutDebugLog(const QString& telNo, const QString& funcName, const QString& message, bool mark,
                        int logClass) const;

    // Time from start to now: unit 1 whole minutes, unit 2 whole seconds, anything else 0.
    qint64 GetTargetTime(const QDateTime& start, int unit) const;
    // Whole days from today's date to the target's date.
    int GetTargetDays(const QDateTime& target) const;
    // Whole days from the first date to the second.
    int GetTargetDays(const QDateTime& first, const QDateTime& second) const;
    // The Unix time in local time; the zero date-time on an error.
    QDateTime UnixToDateTime(qint32 seconds) const;

    // A number in the user's number format: sign, decimal point, exponent, thousands separators, blanks around.
    bool IsNumeric(const QString& text) const;
    // A date, year/month/day, with an optional time of day.
    bool IsDate(const QString& text) const;
    // The date or date-time IsDate accepts, in local time; invalid when the text is no date.
    static QDateTime ParseDateTime(const QString& text);

    void PlayWaveSound(const QByteArray& cp932Path) const;
    void PlayBeep() const;
    QString GetSoundPath() const;

    // Posts a window message without waiting; 1 on success, 0 on failure.
    int MsSendMessage(quint32 hwnd, quint32 message, quint32 wParam, qint32 lParam) const;
    // Waits until more than the given whole seconds have passed, letting window messages through.
    void SleepSet(int seconds) const;

    QByteArray StringToChar(const QString& text) const;
    std::u16string StringToWChar(const QString& text) const;

    // The folder of the day's log files: "TsLog" beside the program, or in the user's state folder when the
    // program folder is not this user's alone (Platform::programStateDir); empty when there is none.
    static QString LogFolder();
    // A value as it goes into a log line: control characters and line separators become visible escapes (\r, \n,
    // \t, \xHH, \uHHHH), so text from outside can never break a line or forge one.
    static QString LogSafe(const QString& text);
    // The zero date-time (0001-01-01 00:00:00) that stands for "no date".
    static QDateTime ZeroDateTime();
};

} // namespace KestrelApp
