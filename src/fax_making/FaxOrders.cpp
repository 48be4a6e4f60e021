// Faxes asked for without a window (tessela-send): the send window's checks, the same maker, the same reports to
// the program.
#include "fax_making/FaxJobs.h"
#include "fax_making/FaxMaker.h"
#include "fax_making/FaxMakingService.h"
#include "platform/Clock.h"
#include "platform/OpenedFolder.h"

#include <QFileInfo>

#include <memory>

namespace KestrelApp::FaxMaking {

// A refused order calls done before this returns, with the reason in error. An accepted one calls
// it later, on the thread of m_orders; if the service is destroyed first, the result is dropped
// and done is not called.
void FaxMakingService::queueFax(const Platform::FaxMakingHost& host, const Platform::FaxOrder& order,
                                const std::function<void(const Platform::FaxOrderResult&)>& done)
{
    Platform::FaxOrderResult refused;
    const QString number = faxNumber(order.number, refused.error);
    if (number.isEmpty()) {
        done(refused);
        return;
    }
    if (order.files.isEmpty()) {
        refused.error = QStringLiteral("送信する文書を追加して下さい。");
        done(refused);
        return;
    }
    const QDateTime now = Platform::Clock::current().now();
    // The window's reservation is to the minute; so is the order's.
    const QDateTime at = order.at.isValid()
                             ? QDateTime(order.at.date(), QTime(order.at.time().hour(), order.at.time().minute()))
                             : QDateTime();
    // With the seconds cut off, a time within the current minute counts as past: at 10:15:30, an
    // order for 10:15:50 becomes 10:15:00 and is refused.
    if (at.isValid() && at <= now) {
        refused.error = QStringLiteral("予約日時に過ぎた日時は指定できません。");
        done(refused);
        return;
    }
    Request request;
    for (const QString& file : order.files)
        request.documents.append({file, order.photo});
    request.fine = order.fine;
    const QDateTime time = at.isValid() ? at : now;
    const QString folderPath = host.waitingFolder;
    if (host.progress)
        host.progress(1);
    // make needs a stop flag by reference. This one is never set, and the job's shared pointer
    // keeps it alive while make runs.
    const auto never = std::make_shared<std::atomic_bool>(false);
    // The work captures copies, since the caller's host and order may be gone when it runs. The
    // folder is opened inside the job, off the calling thread.
    FaxJobs::run<FaxMaker::Result>(
        &m_orders,
        [request, time, number, folderPath, never] {
            QString error;
            Platform::OpenedFolder folder = Platform::OpenedFolder::open(folderPath, &error);
            if (!folder.isOpen()) {
                FaxMaker::Result failed;
                failed.error = QStringLiteral("送信待ちフォルダを開けません（%1）").arg(error);
                return failed;
            }
            return FaxMaker::make(request, folder, time, number, true, *never);
        },
        [host, done](FaxMaker::Result made) {
            Platform::FaxOrderResult result;
            result.ok = made.ok;
            result.path = made.path;
            result.pages = made.pages;
            result.error = made.error;
            // The program hears of the outcome and the queued file before done runs.
            if (host.progress)
                host.progress(made.ok ? 4 : -1);
            if (made.ok && host.queued)
                host.queued(made.path);
            done(result);
        });
}

} // namespace KestrelApp::FaxMaking
