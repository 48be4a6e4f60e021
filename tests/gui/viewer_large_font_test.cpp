// The fax viewer at a large font: in the window's own size every command of its tool bars is on the screen, none
// behind a bar's "»" extension menu, and the commands stay on it as the window narrows.
#include "WaitFor.h"

#include "support/FaxTiffFiles.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"
#include "viewer/FaxViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using KestrelApp::Viewer::FaxViewerWindow;

namespace {

// The actions of the window's bars that cannot be seen: not placed on the bar (in its extension menu), or placed
// outside the window.
QStringList hiddenActions(FaxViewerWindow& window)
{
    QStringList hidden;
    const QRect inside = window.rect();
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            QWidget* button = bar->widgetForAction(action);
            const bool shown = button && button->isVisible() &&
                               inside.contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size()));
            if (!shown)
                hidden << action->text();
        }
        // The bar's "»" shows exactly when something is left out.
        for (const QToolButton* extension : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            if (extension->isVisible())
                hidden << bar->windowTitle() + QStringLiteral(" »");
    }
    return hidden;
}

class ViewerLargeFont : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_font = QApplication::font();
        QFont font = m_font;
        font.setPointSize(GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override
    {
        m_window.reset();
        QApplication::setFont(m_font);
    }

    FaxViewerWindow& open()
    {
        const QString path = m_env.root() + QStringLiteral("/fax.tif");
        EXPECT_TRUE(TesselaTest::writeFaxTiff(path, {1728, 1146, 204, 98, 4, 2}));
        m_window = std::make_unique<FaxViewerWindow>(path, KestrelApp::Platform::FaxViewerHost{});
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QApplication::processEvents();
        return *m_window;
    }

    TesselaTest::ScopedTestEnv m_env;
    TesselaTest::ScriptedMessageBox m_boxes;
    std::unique_ptr<FaxViewerWindow> m_window;
    QFont m_font;
};

TEST_P(ViewerLargeFont, EveryToolBarCommandIsInSightInTheWindowsOwnSize)
{
    FaxViewerWindow& window = open();
    EXPECT_EQ(hiddenActions(window).join(QStringLiteral(", ")).toStdString(), "");
    for (const char* name : {"印刷", "PDF保存", "アプリで開く"}) {
        bool found = false;
        for (QToolBar* bar : window.findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                found = found || action->text() == QString::fromUtf8(name);
        EXPECT_TRUE(found) << name << " is not on a tool bar";
    }

    // Narrower, the bars go on in another row rather than hide their commands.
    window.resize(window.width() / 2, window.height());
    ASSERT_TRUE(TesselaTest::waitFor([&] { return hiddenActions(window).isEmpty(); }))
        << hiddenActions(window).join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Points, ViewerLargeFont, ::testing::Values(9, 14),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "pt"; });

} // namespace
