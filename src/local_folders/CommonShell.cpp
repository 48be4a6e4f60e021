#include "local_folders/CommonShell.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/SysMsgCls.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <vector>

namespace KestrelApp::CommonShell {

namespace {

struct Failure
{
    QString path;
    QString reason;
};

// Moves each item into the trash on a worker thread, letting the window's events run until it is done. A program
// that is ending runs no more loops: the moves are then waited for, so none is left half done.
std::vector<Failure> moveAllToTrash(const QStringList& paths)
{
    std::vector<Failure> failures;
    const std::unique_ptr<QThread> worker(QThread::create([&failures, paths] {
        for (const QString& path : paths) {
            QFile item(path);
            if (!item.moveToTrash())
                failures.push_back({path, item.errorString()});
        }
    }));
    if (QCoreApplication::instance() != nullptr) {
        QEventLoop loop;
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
    } else {
        worker->start();
    }
    worker->wait();
    return failures;
}

} // namespace

// One path is asked about by name, several by their number. The caller never passes an empty list.
QString Shell::ConfirmText(const QStringList& paths)
{
    if (paths.size() == 1) {
        const QFileInfo info(paths.front());
        const QString what = info.isDir() ? QStringLiteral("このフォルダ") : QStringLiteral("このファイル");
        return what + QStringLiteral("をごみ箱に移動しますか?\n\n") + info.fileName();
    }
    return QStringLiteral("これらの %1 個の項目をごみ箱に移動しますか?").arg(paths.size());
}

bool Shell::MoveTrashBox(const QStringList& paths, const QString& telNo)
{
    QStringList present;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            present << path;
    }
    if (present.isEmpty())
        return true;
    const auto answer = Platform::MessageBox::ask(ConfirmText(present), Title(), Platform::MsgIcon::Warning,
                                                  Platform::MsgButtons::YesNo, Platform::MsgResult::Yes);
    if (answer != Platform::MsgResult::Yes)
        return false;

    // The moves go on a thread of their own (a thousand files take a quarter of a second) while the window
    // answers its events; the caller's busy gate keeps the commands out until they are done, and the paths were
    // taken before, so nothing the events do to the list changes what is moved.
    const std::vector<Failure> failures = moveAllToTrash(present);
    QStringList failed;
    for (const Failure& failure : failures) {
        CommonFuncCls().OutPutLog(telNo, QStringLiteral("CommonShell.Shell::MoveTrashBox"),
                                  failure.path + QStringLiteral(": ") + failure.reason, false);
        failed << failure.path;
    }
    if (failed.isEmpty())
        return true;
    SysMsgCls().LocalMsaage(QStringLiteral("ごみ箱に移動できませんでした。\n") + failed.join(QLatin1Char('\n')));
    return false;
}

} // namespace KestrelApp::CommonShell
