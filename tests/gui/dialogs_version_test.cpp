// The version dialog: the program's version, the adapter's beside it, and how it closes.
#include "FerroxSimFixture.h"

#include "Form1TestSupport.h"
#include "dialogs/VersionInfoFrm.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;
using TesselaTest::writeFile;

namespace {

// What the dialog shows when opened from the Help menu of a shown main window.
struct Seen
{
    QString version;
    QString adapter;
    bool adapterVisible = false;
    QPoint centre;
};

// The driver lambda runs inside mnuH_Ver_Click, fills seen through a reference while the dialog is
// still open, and closes the dialog so that the click can return. The driver is cleared before
// returning because it refers to this function's local variable.
Seen openFromMenu(Form1& form)
{
    Seen seen;
    VersionInfoFrm::SetDriver([&](VersionInfoFrm& dialog) {
        dialog.show();
        // Pending show and layout events are handled first, so that visibility and position are
        // read from a dialog that is really up.
        QApplication::processEvents();
        seen.version = dialog.lblVersion->text();
        seen.adapter = dialog.lblAdapterVersion->text();
        seen.adapterVisible = dialog.lblAdapterVersion->isVisible();
        seen.centre = dialog.frameGeometry().center();
        dialog.close();
    });
    form.mnuH_Ver_Click();
    VersionInfoFrm::SetDriver(nullptr);
    return seen;
}

TEST(VersionInfoFrmTest, ShowsBothVersionsCentredOverTheMainWindow)
{
    TesselaTest::Form1World world;
    Form1& form = *world.form;
    const ScopedTestEnv& env = world.env;
    form.setGeometry(200, 150, 700, 500);
    form.show();
    QApplication::processEvents();

    Seen without = openFromMenu(form);
    EXPECT_EQ(without.version, QStringLiteral("%1.%2.%3.%4")
                                   .arg(TESSELA_VERSION_MAJOR)
                                   .arg(TESSELA_VERSION_MINOR)
                                   .arg(TESSELA_VERSION_PATCH)
                                   .arg(TESSELA_VERSION_TWEAK));
    // No adapter program has been installed in this environment yet, so the label stays visible
    // with a placeholder for the number.
    EXPECT_EQ(without.adapter, QStringLiteral("( Ferrox Version x.x.x.x )"));
    EXPECT_TRUE(without.adapterVisible);
    // The distance is the sum of the x and y differences, so a centre one pixel off in both
    // directions, as integer halving can give, still passes.
    EXPECT_LE((without.centre - form.frameGeometry().center()).manhattanLength(), 2);

    ASSERT_TRUE(TesselaTest::installFerroxSim(env.programDir()));
    EXPECT_EQ(openFromMenu(form).adapter, QStringLiteral("( Ferrox Version 1.0.0.0 )"));

    // A version recorded with commas and blanks.
    ASSERT_TRUE(writeFile(env.programDir() + QStringLiteral("/ferrox"), "#!/bin/sh\n# FileVersion: 1, 2, 3, 4\n"));
    EXPECT_EQ(VersionInfoFrm::GetFaxAdapterVersion(), QStringLiteral("1.2.3.4"));
    // A program without a record has no version to show.
    ASSERT_TRUE(writeFile(env.programDir() + QStringLiteral("/ferrox"), "#!/bin/sh\n"));
    EXPECT_EQ(VersionInfoFrm::GetFaxAdapterVersion(), QStringLiteral("x.x.x.x"));
}

TEST(VersionInfoFrmTest, EscapeOrAClickClosesIt)
{
    ScopedTestEnv env;
    // Each pass needs its own dialog, since the one before it has been closed. The third way sends
    // a press without a release, near the panel's corner and with the right button, so the press
    // alone has to close it.
    for (int way = 0; way < 3; ++way) {
        VersionInfoFrm dialog;
        EXPECT_EQ(dialog.lblVersion->text(), VersionInfoFrm::ProgramVersion());
        EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        if (way == 0)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (way == 1)
            QTest::mouseClick(dialog.lblVersion, Qt::LeftButton);
        else
            QTest::mousePress(dialog.pnlBack, Qt::RightButton, {}, QPoint(3, 3));
        QApplication::processEvents();
        EXPECT_FALSE(dialog.isVisible()) << way;
    }
}

} // namespace
