// The arrival notice window: its rise, its automatic close, its buttons and what a button does to the main window.

#include "Form1TestSupport.h"
#include "app/RecvNotificationFrm.h"
#include "dialogs/ClickableLabel.h"
#include "foundation/XmlCls.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace KestrelApp;
using TesselaTest::Form1World;

namespace {

// Lets a closed window go (it deletes itself on close).
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct NoticeWindow
{
    XmlCls settings;
    RecvNotificationFrmRef frm;

    explicit NoticeWindow(Form1* owner = nullptr, int deletion = 0, int seconds = 30)
    {
        settings.nRecvPopupDisplayDeletion = deletion;
        settings.nRecvPopupDisplayDeletionTime = seconds;
        frm = new RecvNotificationFrm;
        EXPECT_TRUE(frm->ShowRecvNotificationFrmByModeless(owner, &settings));
    }
};

} // namespace

TEST(NoticeWindow, RisesFromBelowTheWorkingAreaInFifteenthsOfItsHeight)
{
    TesselaTest::ScopedTestEnv env;
    XmlCls settings;
    settings.nRecvPopupDisplayDeletion = 0;
    RecvNotificationFrmRef frm;
    frm = new RecvNotificationFrm;
    EXPECT_EQ(frm->windowOpacity(), 0.0);
    EXPECT_FALSE(frm->isVisible());

    ASSERT_TRUE(frm->ShowRecvNotificationFrmByModeless(nullptr, &settings));
    const QRect area = RecvNotificationFrm::WorkingArea();
    ASSERT_TRUE(area.isValid());
    ASSERT_EQ(frm->size(), QSize(178, 99));
    const int left = area.x() + area.width() - 178;
    const int bottom = area.y() + area.height();

    // Shown and moved once: still wholly below the working area, now opaque, the rise running every 20 ms.
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(frm->pos(), QPoint(left, bottom));
    EXPECT_EQ(frm->windowOpacity(), 1.0);
    EXPECT_EQ(frm->lRelateY, 6);
    EXPECT_TRUE(frm->ScrollTmr->isActive());
    EXPECT_EQ(frm->ScrollTmr->interval(), 20);
    EXPECT_FALSE(frm->AutoCloseStTmr->isActive()) << "no automatic close unless asked for";

    // Each tick places it lRelateY above the bottom and adds 99 / 15 = 6, until the whole height has risen.
    std::vector<int> risen;
    for (int tick = 0; tick < 40 && frm->ScrollTmr->isActive(); ++tick) {
        frm->ScrollUpWindow();
        EXPECT_EQ(frm->x(), left);
        risen.push_back(bottom - frm->y());
    }
    std::vector<int> expected;
    for (int k = 1; k <= 17; ++k)
        expected.push_back(6 * k);
    EXPECT_EQ(risen, expected) << "stops at 102, three pixels above its own height";
    EXPECT_FALSE(frm->ScrollTmr->isActive());
    EXPECT_EQ(frm->y(), bottom - 102);
}

TEST(NoticeWindow, ClosesByItselfWhenTheAutomaticCloseIsDue)
{
    TesselaTest::ScopedTestEnv env;
    NoticeWindow w(nullptr, 1, 30);
    ASSERT_TRUE(w.frm);
    EXPECT_TRUE(w.frm->AutoCloseStTmr->isActive());
    EXPECT_TRUE(w.frm->AutoCloseStTmr->isSingleShot());
    EXPECT_EQ(w.frm->AutoCloseStTmr->interval(), 30000);

    // Nobody looked at it: the due timer closes it, stops the rise and the controller's hold lets go.
    w.frm->AutoCloseStTmr_Tick();
    ASSERT_TRUE(w.frm);
    EXPECT_FALSE(w.frm->isVisible());
    EXPECT_FALSE(w.frm->ScrollTmr->isActive());
    EXPECT_EQ(w.frm->DialogResult, RecvNotificationFrm::Result::None);
    flushDeletes();
    EXPECT_FALSE(w.frm);
}

TEST(NoticeWindow, AutomaticCloseBeyondATimersRangeWaitsAsLongAsItCan)
{
    TesselaTest::ScopedTestEnv env;
    NoticeWindow w(nullptr, 1, std::numeric_limits<qint32>::max());
    EXPECT_EQ(w.frm->AutoCloseStTmr->interval(), std::numeric_limits<int>::max());
    NoticeWindow negative(nullptr, 1, -5);
    EXPECT_EQ(negative.frm->AutoCloseStTmr->interval(), 0);
}

TEST(NoticeWindow, OnlyTheAnnouncedKindsCanBeClicked)
{
    TesselaTest::ScopedTestEnv env;
    NoticeWindow w;
    ASSERT_TRUE(w.frm->RecvKindSet(true, false, true, false));
    EXPECT_TRUE(w.frm->FaxPictBox->isEnabled());
    EXPECT_TRUE(w.frm->lblFax->isEnabled());
    EXPECT_TRUE(w.frm->VoicePictBox->isEnabled());
    EXPECT_TRUE(w.frm->lblVoice->isEnabled());
    EXPECT_FALSE(w.frm->MailPictBox->isEnabled());
    EXPECT_FALSE(w.frm->lblMail->isEnabled());
    EXPECT_FALSE(w.frm->EMailPictBox->isVisible());
    EXPECT_EQ(w.frm->lblVoice->text(), QStringLiteral("メッセージ"));
    EXPECT_EQ(w.frm->lblFax->text(), QStringLiteral("FAX"));
    EXPECT_EQ(w.frm->lblMail->text(), QStringLiteral("送信履歴"));
    EXPECT_EQ(w.frm->FaxPictBox->cursor().shape(), Qt::PointingHandCursor);

    // A greyed button takes no click: the window stays.
    QTest::mouseClick(w.frm->MailPictBox, Qt::LeftButton);
    EXPECT_TRUE(w.frm->isVisible());
    EXPECT_EQ(w.frm->DialogResult, RecvNotificationFrm::Result::None);
}

TEST(NoticeWindow, TheClosePictureClosesWithCancelAndLeavesTheMainWindowAlone)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    form.hide();
    NoticeWindow w(&form, 1, 30);
    w.frm->RecvKindSet(true, true, true, false);
    QTest::mouseClick(w.frm->lblClose, Qt::LeftButton);
    ASSERT_TRUE(w.frm);
    EXPECT_EQ(w.frm->DialogResult, RecvNotificationFrm::Result::Cancel);
    EXPECT_FALSE(w.frm->AutoCloseStTmr->isActive());
    EXPECT_FALSE(w.frm->isVisible());
    flushDeletes();
    EXPECT_FALSE(w.frm);
    EXPECT_TRUE(form.isHidden());
    EXPECT_TRUE(form.Tag.isEmpty());
}

TEST(NoticeWindow, FaxButtonShowsTheMainWindowFromTheTrayOnTheReceivedFaxes)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    form.blnIsLogIn = form.blnIsOnline = true;
    form.xmlData.nUpdateAutomaticOperation = 1;
    form.nSelFolder = SEL_FOLDER::MSMessage;
    form.showMaximized();
    QCoreApplication::processEvents();
    form.hide();

    NoticeWindow w(&form);
    w.frm->nBeforeWindowState = Qt::WindowMaximized;
    w.frm->RecvKindSet(true, false, true, false);
    QTest::mouseClick(w.frm->FaxPictBox, Qt::LeftButton);
    EXPECT_EQ(w.frm->DialogResult, RecvNotificationFrm::Result::OK);
    EXPECT_FALSE(w.frm->isVisible());

    // Shown in its previous size state; its activation shows the received faxes and consumes the marker.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(TesselaTest::waitFor([&] { return form.nSelFolder == SEL_FOLDER::MSRecvFax; }));
    EXPECT_TRUE(form.Tag.isEmpty());
    flushDeletes();
    EXPECT_FALSE(w.frm);
}

TEST(NoticeWindow, KindButtonsSetTheirMarkerWhenUpdatesAreManual)
{
    // Automatic update off: the activation keeps the marker and refreshes the lists for that folder.
    const struct
    {
        void (RecvNotificationFrm::*click)();
        const char* tag;
        SEL_FOLDER folder;
    } cases[] = {
        {&RecvNotificationFrm::VoicePictBox_Click, "New-Voice", SEL_FOLDER::MSMessage},
        {&RecvNotificationFrm::FaxPictBox_Click, "New-Fax", SEL_FOLDER::MSRecvFax},
        {&RecvNotificationFrm::MailPictBox_Click, "New-Mail", SEL_FOLDER::MSSendFax},
    };
    for (const auto& c : cases) {
        Form1World world;
        Form1& form = *world.form;
        world.showAndActivate();
        form.blnIsLogIn = form.blnIsOnline = true;
        form.xmlData.nUpdateAutomaticOperation = 0;
        form.Tag = TagUpdateForm;
        form.nSelFolder = SEL_FOLDER::RecvFax;
        NoticeWindow w(&form);
        w.frm->RecvKindSet(true, true, true, false);
        (w.frm.get()->*c.click)();
        EXPECT_EQ(form.Tag, QString::fromLatin1(c.tag));
        EXPECT_TRUE(TesselaTest::waitFor([&] { return form.nSelFolder == c.folder; })) << c.tag;
        flushDeletes();
    }
}

TEST(NoticeWindow, AKindStillOpensItsFolderWhenNoActivationFollows)
{
    // The desktop refuses to activate the window on request (a hidden window that takes no focus here, as under
    // Wayland), or it was the active window already: the chosen folder is shown all the same, and only once.
    const struct
    {
        const char* name;
        bool hidden;
        const char* tag;
        SEL_FOLDER folder;
    } cases[] = {
        {"activation refused", true, "New-Voice", SEL_FOLDER::MSMessage},
        {"active already", false, "New-Fax", SEL_FOLDER::MSRecvFax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form1World world;
        Form1& form = *world.form;
        world.showAndActivate();
        form.blnIsLogIn = form.blnIsOnline = true;
        form.xmlData.nUpdateAutomaticOperation = 1;
        form.nSelFolder = SEL_FOLDER::RecvFax;
        if (c.hidden) {
            form.hide();
            form.setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
        }
        form.RecvNotification_KindInvoked(QString::fromLatin1(c.tag));
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(TesselaTest::waitFor([&] { return form.nSelFolder == c.folder; }));
        EXPECT_TRUE(form.Tag.isEmpty());
    }
}
