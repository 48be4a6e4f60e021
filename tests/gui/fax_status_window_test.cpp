// The status window: its marks and colours, the close rule of the status file, and the stored position.
#include "FerroxSimFixture.h"

#include "fax/StatusFrm.h"
#include "foundation/XmlStatusCls.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// Reads the palette entry rather than painted pixels, so the colour checks work on a window that
// was never shown.
QColor background(const QLabel* label)
{
    return label->palette().color(QPalette::Window);
}

QColor foreground(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

// The starting -1 for view and top differs from the 0 and 1 the tests write, so a value that the
// read left unfilled stands out.
struct StatusFile
{
    int x = 0, y = 0, view = -1, top = -1;
};

// Opens the file afresh on each call, which lets waitUntil poll it. The result of the read is
// dropped, so callers judge by the values alone.
StatusFile readStatus()
{
    StatusFile s;
    XmlStatusCls().Kestrel_StatusXmlRead(s.x, s.y, s.view, s.top);
    return s;
}

} // namespace

TEST(StatusFrmTest, ShowsTheClientAndTheAdapterByMarkAndColour)
{
    // The big mark is a blue circle only when both values are 1; any other pair gives a red cross.
    // The client has three states: 2/1, for example, gives a yellow client and a green adapter
    // under a red cross.
    const struct
    {
        int client, adapter;
        const char* big;
        QColor bigColour;
        const char* clientMark;
        QColor clientBack;
        const char* adapterMark;
        QColor adapterBack;
    } cases[] = {
        {1, 1, "○", Qt::blue, "○", StatusFrm::SpringGreen, "○", StatusFrm::SpringGreen},
        {1, 0, "×", Qt::red, "○", StatusFrm::SpringGreen, "×", StatusFrm::Pink},
        {2, 1, "×", Qt::red, "×", StatusFrm::LightYellow, "○", StatusFrm::SpringGreen},
        {2, 0, "×", Qt::red, "×", StatusFrm::LightYellow, "×", StatusFrm::Pink},
        {0, 1, "×", Qt::red, "×", StatusFrm::Pink, "○", StatusFrm::SpringGreen},
        {0, 0, "×", Qt::red, "×", StatusFrm::Pink, "×", StatusFrm::Pink},
    };
    // One window runs through all rows, so marks and colours left from the row before must be
    // replaced.
    StatusFrm window;
    for (const auto& c : cases) {
        window.UpdateStatus(c.client, c.adapter);
        const auto where = ::testing::Message() << c.client << "/" << c.adapter;
        EXPECT_EQ(window.lblStatus->text(), QString::fromUtf8(c.big)) << where;
        EXPECT_EQ(foreground(window.lblStatus), c.bigColour) << where;
        EXPECT_EQ(window.lblTesselaMark->text(), QString::fromUtf8(c.clientMark)) << where;
        EXPECT_EQ(background(window.lblTesselaMark), c.clientBack) << where;
        EXPECT_EQ(background(window.lblTessela), c.clientBack) << where;
        EXPECT_EQ(window.lblFerroxMark->text(), QString::fromUtf8(c.adapterMark)) << where;
        EXPECT_EQ(background(window.lblFerroxMark), c.adapterBack) << where;
        EXPECT_EQ(background(window.lblFerrox), c.adapterBack) << where;
    }
    EXPECT_EQ(window.windowTitle(), QStringLiteral("状態"));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST(StatusFrmTest, RefusesToCloseWhileTheFileSaysItIsShown)
{
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(100, 80, 1, 0));
    // Nothing here deletes the window: it must delete itself once a close is accepted, and the
    // QPointer then turns null.
    QPointer<StatusFrm> window = new StatusFrm;
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    // The options dialog switches it off: now the close box closes it.
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(100, 80, 0, 0));
    EXPECT_TRUE(window->close());
    // The deletion is only posted as an event and no event loop runs here, so it is delivered by
    // hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    // The client's exit closes it whatever the file says.
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(100, 80, 1, 1));
    window = new StatusFrm;
    window->show();
    window->CloseByProgram();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(StatusFrmTest, StoresWhereTheUserMovedItKeepingTheOtherValues)
{
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(100, 80, 1, 1));
    StatusFrm window;
    window.PlaceAt(QPoint(100, 80));
    window.show();
    settle(600);
    window.PlaceAt(QPoint(300, 200)); // placed by the client: not the user's move
    // Gives a delayed store time to happen. Without the wait, the unchanged 100, 80 below could
    // just mean that nothing had been written yet.
    settle(600);
    StatusFile s = readStatus();
    EXPECT_EQ(std::make_tuple(s.x, s.y), std::make_tuple(100, 80));

    // A plain move() bypasses PlaceAt, so the window takes it for the user's own.
    window.move(240, 150);
    ASSERT_TRUE(waitUntil([] { return readStatus().x == 240; }, 3000));
    s = readStatus();
    EXPECT_EQ(std::make_tuple(s.x, s.y, s.view, s.top), std::make_tuple(240, 150, 1, 1));
    window.CloseByProgram();
    EXPECT_TRUE(boxes.shown().empty());
}
