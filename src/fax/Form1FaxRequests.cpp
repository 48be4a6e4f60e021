// What the user's own programs ask of the running program: tessela-send's faxes, made without a window and queued
// for the logged-in account, and the files of a second start (the file manager's "TesselaでFAX送信"), shown in the
// send window.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/CommonFuncCls.h"
#include "platform/OnDemandFaxMaking.h"
#include "platform/PrintJobs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>

#include <utility>

namespace KestrelApp {

namespace {

// Turns requests from the user's other programs into fax windows or queued faxes. OnFaxRequest
// chooses the path by the request's command: "open" goes to OfferFaxFiles, "print" to
// TakePrintJobs and "send" to the on-demand maker, which reports back through a callback; other
// commands are refused. Files offered before login collect in m_pendingFaxFiles until
// ShowPendingFaxFiles runs with a login, while print jobs are left untaken until TakePrintJobs is
// called again.
QJsonObject refusal(const QString& why)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
}

// The absolute paths among the request's files; relative ones mean nothing to this process.
QStringList requestFiles(const QJsonObject& request)
{
    // A missing key or a value that is not an array gives an empty list, and an entry that is not
    // a string reads as empty and is dropped. Of ["/tmp/a.pdf", "b.pdf", 5] only "/tmp/a.pdf" is
    // left.
    QStringList files;
    for (const QJsonValue& value : request.value(QStringLiteral("files")).toArray()) {
        const QString file = value.toString();
        if (!file.isEmpty() && QFileInfo(file).isAbsolute())
            files.append(file);
    }
    return files;
}

} // namespace

void Form1::OnFaxRequest(const QJsonObject& request, const Platform::FaxRequestServer::Answer& answer)
{
    const QString command = request.value(QStringLiteral("command")).toString();
    if (command == QLatin1String("open")) {
        // Answered before the files are offered, so ok means the request was taken, not that a
        // window opened or a fax was made.
        answer({{QStringLiteral("ok"), true}});
        OfferFaxFiles(requestFiles(request));
        return;
    }
    if (command == QLatin1String("print")) {
        answer({{QStringLiteral("ok"), true}});
        TakePrintJobs();
        return;
    }
    if (command != QLatin1String("send")) {
        answer(refusal(QStringLiteral("この要求には応じられません")));
        return;
    }
    if (!blnIsLogIn) {
        answer(refusal(QStringLiteral("Tesselaがログインしていません。ログインしてから送信して下さい。")));
        return;
    }
    Platform::FaxOrder order;
    order.number = request.value(QStringLiteral("to")).toString();
    order.name = request.value(QStringLiteral("name")).toString();
    const QString at = request.value(QStringLiteral("at")).toString();
    // Without a time order.at stays as constructed. One that cannot be read, such as "2024-02-30
    // 10:00", is refused before anything is queued.
    if (!at.isEmpty()) {
        order.at = QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!order.at.isValid()) {
            answer(refusal(QStringLiteral("予約日時を読み取れません：%1").arg(at)));
            return;
        }
    }
    // An absent "standard" reads as false, so fine is the default and the sender has to ask for
    // the coarser setting.
    order.fine = !request.value(QStringLiteral("standard")).toBool();
    order.photo = request.value(QStringLiteral("photo")).toBool();
    order.files = requestFiles(request);
    Form1Log::Start("OnFaxRequest");
    // Copied so that the log and the answer name the account the fax was queued for, even if the
    // login changes before the callback runs. self turns null when the form is destroyed first;
    // the answer is still given then.
    const QString account = pstrMsgTelNo;
    const QPointer<Form1> self(this);
    Platform::OnDemandFaxMaking::instance().queueFax(
        FaxMakingHostForAccount(), order, [answer, account, self](const Platform::FaxOrderResult& result) {
            if (!result.ok) {
                if (self)
                    CommonFuncCls().OutPutLog(account, Form1Log::Name("OnFaxRequest"),
                                              QStringLiteral("送信待ちFAXを作成できません：") + result.error, false);
                answer(refusal(result.error));
                return;
            }
            answer({{QStringLiteral("ok"), true},
                    {QStringLiteral("file"), QFileInfo(result.path).fileName()},
                    {QStringLiteral("pages"), result.pages},
                    {QStringLiteral("account"), account}});
        });
    Form1Log::End("OnFaxRequest");
}

// Several offers before login add up in one list, which a single later call shows.
void Form1::OfferFaxFiles(const QStringList& files)
{
    if (!blnIsLogIn) {
        m_pendingFaxFiles.append(files);
        TaskTrayShowMnuItm_Click();
        return;
    }
    ShowFaxMaking(files);
}

void Form1::TakePrintJobs()
{
    if (!blnIsLogIn)
        return;
    QString error;
    const Platform::OpenedFolder folder = Platform::PrintJobs::openFolder(QDir::homePath(), &error);
    if (!folder.isOpen()) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("TakePrintJobs"), error);
        return;
    }
    const QList<Platform::PrintJobs::Job> jobs = Platform::PrintJobs::take(folder);
    if (jobs.isEmpty())
        return;
    QStringList files;
    QString subject;
    // All jobs go into one window, and the first title that is not empty becomes its subject:
    // titles "", "Invoice" and "Letter" give "Invoice".
    for (const Platform::PrintJobs::Job& job : jobs) {
        files.append(job.path);
        if (subject.isEmpty())
            subject = job.title;
    }
    CommonFuncCls().OutPutLog(pstrMsgTelNo, Form1Log::Name("TakePrintJobs"),
                              QStringLiteral("Tessela FAXの印刷を受け取りました：%1件").arg(jobs.size()), false);
    // Should no window come, the jobs stay offered and wait again at the next start.
    if (ShowFaxMaking(files, true))
        Platform::OnDemandFaxMaking::instance().offerSubject(subject);
}

void Form1::ShowPendingFaxFiles()
{
    if (!blnIsLogIn || m_pendingFaxFiles.isEmpty())
        return;
    // Emptied before the window is shown, so a second call arriving meanwhile finds nothing and
    // does not offer the same files again.
    const QStringList files = std::exchange(m_pendingFaxFiles, {});
    ShowFaxMaking(files);
}

} // namespace KestrelApp
