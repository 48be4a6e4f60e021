// Every writer of a file that outlives the program is killed (SIGKILL) at many points of its work, and the file
// must then hold either the earlier or the new content, whole, and read as the program reads it at its next start.
// A child process (tessela_write_loop) writes two whole contents in turn for ever; each run is killed after a
// different delay, spread over a few writes' time, so the kills fall at every stage of a write.

#include "foundation/XmlCls.h"
#include "foundation/XmlStatusCls.h"
#include "local_folders/LocalPaste.h"
#include "platform/Registry.h"
#include "server_folders/AutoDownloadFolders.h"
#include "service/TiffPages.h"
#include "support/ScriptedMessageBox.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/write_loop/Contents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <signal.h>
#include <thread>

using namespace KestrelApp;
using TesselaTest::readFile;
using TesselaTest::ScopedTestEnv;
using TesselaTest::ScriptedMessageBox;

namespace {

constexpr int Kills = 100;

// How long one write takes here: the mean of a few writes done in this process.
std::chrono::microseconds timeOf(const std::function<void(bool second)>& write)
{
    QElapsedTimer timer;
    timer.start();
    constexpr int Rounds = 4;
    for (int i = 0; i < Rounds; ++i)
        write(i % 2 == 1);
    return std::chrono::microseconds(timer.nsecsElapsed() / 1000 / Rounds);
}

std::unique_ptr<QProcess> startChild(const char* program, const QStringList& args)
{
    auto child = std::make_unique<QProcess>();
    child->start(QString::fromUtf8(program), args);
    return child;
}

// Runs the child program Kills times, killing run i after the i-th delay of a fixed permutation spread evenly over
// three writes (from the child's first instant on), and calls check after each kill with the run's number. Each next
// child is started while the one before writes, so the test waits on loading programs only once.
void killRepeatedly(const char* program, const QStringList& args, std::chrono::microseconds writeTime,
                    const std::function<void(int)>& check)
{
    const auto span = std::max(writeTime * 3, std::chrono::microseconds(3000));
    auto next = startChild(program, args);
    for (int run = 0; run < Kills && !::testing::Test::HasFailure(); ++run) {
        const std::unique_ptr<QProcess> child = std::move(next);
        ASSERT_TRUE(child->waitForStarted()) << child->errorString().toStdString();
        while (!child->canReadLine() && child->waitForReadyRead(10000)) {
        }
        ASSERT_EQ(child->readLine(), "ready\n") << child->readAllStandardError().toStdString();
        if (run + 1 < Kills)
            next = startChild(program, args);

        child->write("go\n");
        ASSERT_TRUE(child->waitForBytesWritten());
        std::this_thread::sleep_for(span * ((run * 37) % Kills) / Kills);
        ASSERT_EQ(child->state(), QProcess::Running)
            << "the writer stopped by itself: " << child->readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        check(run);
    }
}

class KilledWrites : public ::testing::Test
{
protected:
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
};

} // namespace

TEST_F(KilledWrites, SettingsFileIsAlwaysTheEarlierOrTheNewOneAndReads)
{
    const QString folder = env.root() + QStringLiteral("/settings");
    const QString path = folder + QStringLiteral("/0312345678.xml");
    const auto write = [&](bool second) {
        XmlCls xml;
        WriteLoop::fillSettings(xml, second);
        xml.SetXmlFileName(path);
        ASSERT_TRUE(xml.Kestrel_XmlWrite());
    };
    write(true);
    const QByteArray second = readFile(path);
    write(false);
    const QByteArray first = readFile(path);
    ASSERT_NE(first, second);
    const auto writeTime = timeOf(write);

    killRepeatedly(TESSELA_WRITE_LOOP, {QStringLiteral("settings"), path}, writeTime, [&](int run) {
        const QByteArray now = readFile(path);
        ASSERT_TRUE(now == first || now == second) << "run " << run << ": " << now.size() << " bytes";
        XmlCls xml;
        xml.SetXmlFileName(path);
        ASSERT_TRUE(xml.Kestrel_XmlRead([](const QString&, const QString&) {})) << "run " << run;
        EXPECT_EQ(xml.pstrLastRequestCommand, WriteLoop::longText(now == second)) << "run " << run;
    });
    EXPECT_TRUE(boxes.shown().empty());
    // Whatever a kill left beside the file, the next write replaces the file as before.
    write(true);
    EXPECT_EQ(readFile(path), second);
}

TEST_F(KilledWrites, StatusFileIsAlwaysTheEarlierOrTheNewOneAndReads)
{
    XmlStatusCls::SetPrimaryScreenSizeSource([] { return QSize(1920, 1080); });
    const QString path = env.programDir() + QStringLiteral("/Status.xml");
    const auto write = [](bool second) {
        const WriteLoop::StatusValues v = WriteLoop::statusValues(second);
        ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(v.x, v.y, v.view, v.top));
    };
    write(true);
    const QByteArray second = readFile(path);
    write(false);
    const QByteArray first = readFile(path);
    ASSERT_NE(first, second);

    killRepeatedly(TESSELA_WRITE_LOOP, {QStringLiteral("status")}, timeOf(write), [&](int run) {
        const QByteArray now = readFile(path);
        ASSERT_TRUE(now == first || now == second) << "run " << run << ": " << now.size() << " bytes";
        int x = 0, y = 0, view = 0, top = 0;
        ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top)) << "run " << run;
        const WriteLoop::StatusValues v = WriteLoop::statusValues(now == second);
        EXPECT_EQ(std::tie(x, y, view, top), std::tie(v.x, v.y, v.view, v.top)) << "run " << run;
    });
    EXPECT_TRUE(boxes.shown().empty());
    XmlStatusCls::SetPrimaryScreenSizeSource({});
}

TEST_F(KilledWrites, RegistryKeyIsAlwaysTheEarlierOrTheNewOneAndReads)
{
    const QString keyPath = QStringLiteral("SOFTWARE\\NORVALE\\KILLED");
    Platform::RegistryKey key(Platform::RegistryRoot::CurrentUser, keyPath);
    ASSERT_EQ(key.create(), Platform::RegStatus::Ok);
    const auto write = [&](bool second) {
        ASSERT_EQ(key.writeString(WriteLoop::RegistryValueName, WriteLoop::registryText(second)),
                  Platform::RegStatus::Ok)
            << key.errorText().toStdString();
    };
    write(true);
    const QByteArray second = readFile(key.filePath());
    write(false);
    const QByteArray first = readFile(key.filePath());
    ASSERT_NE(first, second);

    killRepeatedly(TESSELA_WRITE_LOOP, {QStringLiteral("registry"), keyPath}, timeOf(write), [&](int run) {
        const QByteArray now = readFile(key.filePath());
        ASSERT_TRUE(now == first || now == second) << "run " << run << ": " << now.size() << " bytes";
        QString text;
        ASSERT_EQ(Platform::RegistryKey(Platform::RegistryRoot::CurrentUser, keyPath)
                      .readString(WriteLoop::RegistryValueName, text),
                  Platform::RegStatus::Ok)
            << "run " << run;
        EXPECT_EQ(text, WriteLoop::registryText(now == second)) << "run " << run;
    });
    // A lock a killed writer held is no writer's any more: the next write goes through.
    write(true);
    EXPECT_EQ(readFile(key.filePath()), second);
}

TEST_F(KilledWrites, PastedFileIsAlwaysTheEarlierOrTheNewOne)
{
    const QString folder = env.home() + QStringLiteral("/pasted");
    const QString sourceA = env.root() + QStringLiteral("/a.tif");
    const QString sourceB = env.root() + QStringLiteral("/b.tif");
    const QString target = folder + QStringLiteral("/MCRF_20261201_0311112222_1.tif");
    QByteArray first(1024 * 1024, '\0');
    QByteArray second(first.size(), '\0');
    for (qsizetype i = 0; i < first.size(); ++i) {
        first[i] = static_cast<char>(i * 7);
        second[i] = static_cast<char>(i * 7 + 1);
    }
    ASSERT_TRUE(TesselaTest::writeFile(sourceA, first));
    ASSERT_TRUE(TesselaTest::writeFile(sourceB, second));
    ASSERT_TRUE(TesselaTest::writeFile(target, first));
    const auto writeTime = timeOf([&](bool b) {
        QString error;
        ASSERT_TRUE(LocalPaste::CopyReplacing(b ? sourceB : sourceA, target, error)) << error.toStdString();
    });

    killRepeatedly(TESSELA_PASTE_LOOP, {QStringLiteral("paste"), sourceA, sourceB, target}, writeTime, [&](int run) {
        const QByteArray now = readFile(target);
        ASSERT_TRUE(now == first || now == second) << "run " << run << ": " << now.size() << " bytes";
    });
    // What the kills left beside the file is not taken for it, even with the file gone.
    const QString name = QFileInfo(target).fileName();
    EXPECT_EQ(AutoDownloadFolders::ExistingFile(Platform::OpenedFolder::open(folder, nullptr), name), target);
    ASSERT_TRUE(QFile::remove(target));
    EXPECT_EQ(AutoDownloadFolders::ExistingFile(Platform::OpenedFolder::open(folder, nullptr), name), QString());
}

namespace {

class KilledDownload : public TesselaTest::ServiceFixture
{
protected:
    KilledDownload() : ServiceFixture(QStringLiteral("0312345678"), QStringLiteral("pw")) {}
};

} // namespace

TEST_F(KilledDownload, DownloadedFileIsAlwaysTheEarlierOrTheNewOneAndItsLeftoversAreNoDownload)
{
    const QString idA = sim().addMessage(m_tel, TesselaTest::SimFolder::Fax, {{"pages", 12}});
    const QString idB = sim().addMessage(m_tel, TesselaTest::SimFolder::Fax, {{"pages", 13}});
    ASSERT_FALSE(idA.isEmpty());
    ASSERT_FALSE(idB.isEmpty());
    login();
    const QString folder = env.root() + QStringLiteral("/download");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("MCRF_20261201_0311112222_%1.tif").arg(idA);
    const QString path = folder + QLatin1Char('/') + name;
    const auto download = [&](bool second) {
        QString wanted = name;
        ASSERT_TRUE(
            client->GetAttachedFileHttp((second ? idB : idA).toLatin1(), "", "tif", "recv", folder, wanted, true));
        ASSERT_EQ(wanted, path);
    };
    download(true);
    const QByteArray second = readFile(path);
    download(false);
    const QByteArray first = readFile(path);
    ASSERT_NE(first, second);

    const QStringList args = {QStringLiteral("download"),
                              folder,
                              name,
                              idA,
                              idB,
                              m_tel,
                              QString::fromLatin1(client->szLogin_id),
                              QString::fromLatin1(client->szSession_id)};
    killRepeatedly(TESSELA_WRITE_LOOP, args, timeOf(download), [&](int run) {
        const QByteArray now = readFile(path);
        ASSERT_TRUE(now == first || now == second) << "run " << run << ": " << now.size() << " bytes";
        EXPECT_EQ(TiffDocument(path).pageCount(), now == second ? 13 : 12) << "run " << run;
    });
    EXPECT_TRUE(boxes.shown().empty());

    // A partial download a kill left behind is never taken for the download itself, even with the file gone.
    ASSERT_TRUE(QFile::remove(path));
    for (const QString& stray : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        EXPECT_TRUE(stray.startsWith(QLatin1Char('.'))) << stray.toStdString();
    EXPECT_EQ(AutoDownloadFolders::ExistingFile(Platform::OpenedFolder::open(folder, nullptr), name), QString());
    download(false);
    EXPECT_EQ(AutoDownloadFolders::ExistingFile(Platform::OpenedFolder::open(folder, nullptr), name), path);
}
