#pragma once

#include "WaitFor.h"
#include "app/Form1.h"
#include "app/LoginFrm.h"
#include "support/ManualClock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

namespace TesselaTest {

// One main window in a world of its own: private folders (also the temporary folder), scripted message boxes
// and a clock that never waits.
struct Form1World
{
    ScopedTestEnv env;
    ManualClock clock;
    ScriptedMessageBox boxes;
    // The login dialog (first activation, login button) is cancelled unless a test drives it itself.
    KestrelApp::LoginFrm::ScopedDriver loginDriver{[](KestrelApp::LoginFrm& dialog) { dialog.CancelBtn_Click(); }};
    std::unique_ptr<KestrelApp::Form1> form;

    Form1World()
    {
        const QString tmp = env.root() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        env.set("TMPDIR", tmp);
        form = std::make_unique<KestrelApp::Form1>();
    }

    QString tempDir() const { return env.root() + QStringLiteral("/tmp"); }
    // The work folder for downloads and print jobs (in the user's cache folder), without a trailing "/".
    QString workDir() const { return env.root() + QStringLiteral("/cache/tessela/TesselaTemp"); }

    // Shows the window and runs its first activation as the desktop would.
    void showAndActivate()
    {
        form->show();
        QCoreApplication::processEvents();
        if (KestrelApp::g_bFirstLoad)
            form->Form1_Activated();
    }

    // Every log line written so far.
    QString log() const
    {
        QString all;
        const QDir folder(env.programDir() + QStringLiteral("/TsLog"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            all += QString::fromUtf8(readFile(folder.filePath(name)));
        return all;
    }
};

} // namespace TesselaTest
