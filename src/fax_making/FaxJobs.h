#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <utility>

namespace KestrelApp::FaxMaking::FaxJobs {

// The threads documents are drawn on, never the window's: one for the fax being made, one for thumbnails. Never
// destroyed, so a job that outlives its window finishes on its own.
QThreadPool& pool();

// Runs work off the window thread and hands its result to done on the receiver's thread, unless the receiver has
// gone meanwhile (the result is then dropped).
template <typename Result> void run(QObject* receiver, std::function<Result()> work, std::function<void(Result)> done)
{
    QPointer<QObject> guard(receiver);
    pool().start([guard, work = std::move(work), done = std::move(done)]() mutable {
        Result result = work();
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace KestrelApp::FaxMaking::FaxJobs
