/*
 * Runs the desktop services against real Qt objects and checks what a user or the system would get
 * from them: message box answers, Japanese texts, tones, sleep and termination notices, and the
 * tray place. A modal box blocks its caller, so each such test queues its button press or key
 * first, then calls show, and reads the captured values once show has returned. The recording box
 * needs no such help and is judged by the file it writes. The sound tests wait for loading to
 * finish before their player is destroyed, and the signal test depends on the event loop being run
 * after the signal is raised.
 */
#include "platform/gui/OnDemandSoundPlayer.h"
#include "platform/gui/QtMessageBox.h"
#include "platform/gui/QtTranslations.h"
#include "platform/gui/RecordingMessageBox.h"
#include "platform/gui/SessionEvents.h"
#include "platform/gui/TrayIcon.h"
#include "platform/sound/QtSoundPlayer.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSoundEffect>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

using namespace KestrelApp::Platform;

namespace {

// Acts on the message box once it is up, then lets the test read what it saw.
void whenBoxIsUp(const std::function<void(QMessageBox*)>& act)
{
    // Must be called before the blocking show: the zero timer fires only once an event loop runs,
    // which is the box's own. The lambda copies act because this function has returned by then, so
    // whatever act captures by reference has to outlive show.
    QTimer::singleShot(0, [act] {
        QElapsedTimer timer;
        timer.start();
        QMessageBox* box = nullptr;
        // The timer can fire before the box has become the active modal widget, so events are
        // pumped in slices of up to 10 ms, for at most 5 seconds. A modal widget of another class
        // casts to null and the wait goes on.
        while (!box && timer.elapsed() < 5000) {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // A failed ASSERT leaves just this lambda: act is spared a null box, but the calling test
        // is not stopped by it.
        ASSERT_NE(box, nullptr);
        act(box);
    });
}

} // namespace

TEST(QtMessageBoxService, StandardButtonsMapToTheDialogResults)
{
    const struct
    {
        QMessageBox::StandardButton button;
        MsgResult result;
    } pairs[] = {{QMessageBox::Ok, MsgResult::Ok},       {QMessageBox::Cancel, MsgResult::Cancel},
                 {QMessageBox::Yes, MsgResult::Yes},     {QMessageBox::No, MsgResult::No},
                 {QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Abort, MsgResult::Abort}};
    // Each pair is checked in both directions, so the two mappings must stay inverses of each
    // other for these six buttons.
    for (const auto& pair : pairs) {
        EXPECT_EQ(QtMessageBox::resultFor(pair.button), pair.result);
        EXPECT_EQ(QtMessageBox::buttonFor(pair.result), pair.button);
    }
    // The numeric values are pinned as well as the names, so renumbering the enum fails here even
    // if the mapping stays consistent.
    EXPECT_EQ(static_cast<int>(MsgResult::Yes), 6);
    EXPECT_EQ(static_cast<int>(MsgResult::No), 7);
    EXPECT_EQ(QtMessageBox::buttonsFor(MsgButtons::YesNoCancel),
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(QtMessageBox::iconFor(MsgIcon::Warning), QMessageBox::Warning);
    EXPECT_EQ(QtMessageBox::iconFor(MsgIcon::None), QMessageBox::NoIcon);
}

TEST(QtMessageBoxService, ShowsTheRequestAndAnswersTheButtonPressed)
{
    QtMessageBox service;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The values are copied out while the box is up, because the box belongs to show and the test
    // regains control only after it has been answered. Clicking No ends the modal loop and lets
    // show return.
    whenBoxIsUp([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    const MsgResult answer =
        service.show({QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"), QStringLiteral("Tessela"),
                      MsgIcon::Question, MsgButtons::YesNoCancel, MsgResult::None});
    EXPECT_EQ(answer, MsgResult::No);
    EXPECT_EQ(caption, QStringLiteral("Tessela"));
    EXPECT_EQ(text, QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"));
    EXPECT_EQ(icon, QMessageBox::Question);
}

TEST(QtMessageBoxService, TextIsPlainNeverMarkupOrLinks)
{
    // A send result's body comes from the service: it is shown as the characters it is.
    const QString text = QStringLiteral("<h1>当選</h1><a href=\"file:///etc/passwd\">ここをクリック</a>");
    QtMessageBox service;
    // Both start as the opposite of what is expected, so PlainText can only have been read from
    // the box.
    Qt::TextFormat format = Qt::RichText;
    Qt::TextFormat labelFormat = Qt::RichText;
    whenBoxIsUp([&](QMessageBox* box) {
        format = box->textFormat();
        // The text label is found by the object name Qt gives it inside a message box. If it is
        // not found, labelFormat stays RichText and the last check fails instead of passing
        // unnoticed.
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            labelFormat = label->textFormat();
        }
        box->button(QMessageBox::Ok)->click();
    });
    service.show({text, QStringLiteral("Tessela"), MsgIcon::Warning, MsgButtons::Ok});
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(labelFormat, Qt::PlainText);
}

TEST(QtMessageBoxService, EnterTakesTheDefaultButtonAndEscapeAnswersNoToAQuestion)
{
    QtMessageBox service;
    // With No as the requested default, Enter answers No although Yes is offered too. The next
    // case requests no default, and there Enter answers Yes.
    whenBoxIsUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(
        service.show({QStringLiteral("q"), QStringLiteral("c"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::No}),
        MsgResult::No);
    whenBoxIsUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(service.show({QStringLiteral("q"), QStringLiteral("c"), MsgIcon::Question, MsgButtons::YesNo}),
              MsgResult::Yes);
    // A Yes/No box has no Cancel for Escape to choose, so Escape has to count as No; in the box
    // with a lone Ok below, it answers Ok.
    whenBoxIsUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(service.show({QStringLiteral("q"), QStringLiteral("c"), MsgIcon::Question, MsgButtons::YesNo}),
              MsgResult::No);
    whenBoxIsUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(service.show({QStringLiteral("i"), QStringLiteral("c"), MsgIcon::Warning, MsgButtons::Ok}),
              MsgResult::Ok);
}

TEST(QtMessageBoxService, ABoxWithAnOwnerBelongsToTheOwnersWindow)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    auto* inner = new QPushButton(QStringLiteral("x"), &window);
    QtMessageBox service;
    QWidget* parent = nullptr;
    whenBoxIsUp([&](QMessageBox* box) {
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    MsgRequest request{QStringLiteral("t"), QStringLiteral("Tessela"), MsgIcon::Warning, MsgButtons::Ok};
    // The owner is a button inside the window, yet the box's parent must be the top-level window
    // around it, not the button itself.
    request.owner = inner;
    EXPECT_EQ(service.show(request), MsgResult::Ok);
    EXPECT_EQ(parent, &window);

    whenBoxIsUp([&](QMessageBox* box) {
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    // The variable still holds the window from the first box, so null afterwards proves that the
    // second callback ran and saw a box without a parent.
    request.owner = nullptr;
    service.show(request);
    EXPECT_EQ(parent, nullptr);
}

TEST(QtTranslationsService, BoxButtonsAndTheFileChooserAreJapaneseWhateverTheLocale)
{
    // A desktop set up in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The English default is set first, so translations chosen by the locale would leave English
    // texts and fail the checks below.
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance()));

    QtMessageBox service;
    QStringList buttons;
    whenBoxIsUp([&](QMessageBox* box) {
        for (const auto which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            buttons << box->button(which)->text();
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(service.show({QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"),
                            QStringLiteral("Tessela"), MsgIcon::Question, MsgButtons::YesNoCancel, MsgResult::None}),
              MsgResult::Cancel);
    // The mnemonics stay as Qt's translations give them ("はい(&Y)").
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons[0].startsWith(QStringLiteral("はい"))) << buttons[0].toStdString();
    EXPECT_TRUE(buttons[1].startsWith(QStringLiteral("いいえ"))) << buttons[1].toStdString();
    EXPECT_TRUE(buttons[2].startsWith(QStringLiteral("キャンセル"))) << buttons[2].toStdString();

    QFileDialog chooser(nullptr, QStringLiteral("着信音の選択"));
    // A native chooser would not expose its labels as Qt child widgets, so Qt's own dialog is
    // forced for the search below.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : chooser.findChildren<QLabel*>())
        labels << label->text();
    // Checks both sides: the English labels are gone and the Japanese one is there, with or
    // without its mnemonic, so a chooser with no labels at all cannot pass.
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:"))) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("File &name:")));
    EXPECT_TRUE(labels.contains(QStringLiteral("ファイル名(&N):")) || labels.contains(QStringLiteral("ファイル名:")))
        << labels.join(QLatin1Char('|')).toStdString();
}

TEST(RecordingMessageBoxService, AppendsEveryBoxAndAnswersItsDefault)
{
    TesselaTest::ScopedTestEnv env;
    const QString path = env.root() + QStringLiteral("/boxes.txt");
    RecordingMessageBox boxes(path);
    // No default is named here, and the single Ok is the answer; the second box names Cancel and
    // gets it.
    EXPECT_EQ(boxes.show({QStringLiteral("a\nb"), QStringLiteral("Tessela"), MsgIcon::Warning, MsgButtons::Ok}),
              MsgResult::Ok);
    EXPECT_EQ(boxes.show({QStringLiteral("q"), QStringLiteral("確認"), MsgIcon::Question, MsgButtons::YesNoCancel,
                          MsgResult::Cancel}),
              MsgResult::Cancel);
    // One line per box, in the order shown: caption, icon, buttons and text, parted by tabs. A
    // line break inside the text is written as a backslash and n, so "a\nb" does not split its
    // record.
    EXPECT_EQ(QString::fromUtf8(TesselaTest::readFile(path)),
              QStringLiteral("Tessela\twarning\tok\ta\\nb\n確認\tquestion\tyesnocancel\tq\n"));
}

TEST(RecordingMessageBoxService, APreferredButtonIsTakenWhereTheBoxOffersIt)
{
    TesselaTest::ScopedTestEnv env;
    RecordingMessageBox boxes(env.root() + QStringLiteral("/boxes.txt"),
                              RecordingMessageBox::answerNamed(QStringLiteral("No")));
    EXPECT_EQ(boxes.show({QStringLiteral("q"), QStringLiteral("Tessela"), MsgIcon::Question, MsgButtons::YesNo}),
              MsgResult::No);
    // The preferred No wins even over a default the request names, here Cancel.
    EXPECT_EQ(boxes.show({QStringLiteral("q"), QStringLiteral("Tessela"), MsgIcon::Question, MsgButtons::YesNoCancel,
                          MsgResult::Cancel}),
              MsgResult::No);
    // Not offered: the default as before.
    EXPECT_EQ(boxes.show({QStringLiteral("w"), QStringLiteral("Tessela"), MsgIcon::Warning, MsgButtons::OkCancel}),
              MsgResult::Ok);
    // An unknown name gives None, which is no preference, rather than some button.
    EXPECT_EQ(RecordingMessageBox::answerNamed(QStringLiteral("maybe")), MsgResult::None);
}

namespace {

// A valid, silent 8 kHz mono WAV of 100 ms.
QString silentWave(const TesselaTest::ScopedTestEnv& env)
{
    const QString wave = env.root() + QStringLiteral("/ring.wav");
    // Unsigned 8-bit samples rest at 0x80, so this is silence, and 800 samples at 8000 a second
    // last 100 ms.
    QByteArray data(800, '\x80');
    QByteArray header("RIFF");
    // Both helpers copy the number's bytes as they lie in memory, which gives WAV's little-endian
    // order on a little-endian machine.
    const auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts what follows its own field: the 44-byte header less the first 8 bytes,
    // plus the data, so 36 + 800 = 836. The byte rate is 8000 because a mono 8-bit frame takes one
    // byte.
    header += le32(36 + static_cast<quint32>(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
              le32(8000) + le16(1) + le16(8) + "data" + le32(static_cast<quint32>(data.size()));
    EXPECT_TRUE(TesselaTest::writeFile(wave, header + data));
    return wave;
}

// Qt's sample loader leaks what it holds when its effect goes in the middle of loading: a test that started a tone
// lets it load before the player goes.
void waitForTheTone(const QtSoundPlayer& player)
{
    // Ends as soon as the status leaves Loading, be it ready or failed, and gives up after 5
    // seconds. qWait keeps events running meanwhile, so the status can change.
    for (int waited = 0; player.effect().status() == QSoundEffect::Loading && waited < 5000; waited += 20)
        QTest::qWait(20);
}

} // namespace

TEST(QtSoundPlayerService, PlayingReturnsAtOnceWithTheFileAsSource)
{
    TesselaTest::ScopedTestEnv env;
    const QString wave = silentWave(env);

    QtSoundPlayer player;
    QElapsedTimer timer;
    timer.start();
    player.playWave(wave);
    player.playWave(wave);
    player.beep();
    // The time is taken before the wait for loading, so it covers just the three calls.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(player.effect().source(), QUrl::fromLocalFile(wave));
    waitForTheTone(player);
}

// The program's player: the beep needs no sound library; the first tone loads it from beside the program's own
// libraries.
TEST(OnDemandSoundPlayerService, TheFirstToneLoadsThePlayerFromItsLibrary)
{
    TesselaTest::ScopedTestEnv env;
    const QString wave = silentWave(env);

    OnDemandSoundPlayer player;
    player.beep();
    // Has to be checked before the first playWave, since that call is what loads the player.
    EXPECT_FALSE(player.loaded());
    player.playWave(wave);
    EXPECT_TRUE(player.loaded());
    player.playWave(wave);
    EXPECT_TRUE(player.loaded());
    // The loaded player is looked at as a QtSoundPlayer to reach its effect; if it is of another
    // type, there is no wait.
    if (const auto* loaded = dynamic_cast<const QtSoundPlayer*>(player.loaded()))
        waitForTheTone(*loaded);
}

TEST(SessionEventsService, SleepNoticesArriveAsPowerBroadcasts)
{
    std::vector<std::tuple<quint32, quint32, qint32>> seen;
    SessionEvents events([&](quint32 c, quint32 w, qint32 l) {
        seen.emplace_back(c, w, l);
        return qint64(0);
    });
    // The slot is called by name, as a bus signal would reach it. Object and caller share a
    // thread, so the call is direct and seen is filled on return: true gives Suspend, false gives
    // ResumeSuspend.
    QMetaObject::invokeMethod(&events, "onPrepareForSleep", Q_ARG(bool, true));
    QMetaObject::invokeMethod(&events, "onPrepareForSleep", Q_ARG(bool, false));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_tuple(SessionCode::PowerBroadcast, SessionCode::Suspend, 0));
    EXPECT_EQ(seen[1], std::make_tuple(SessionCode::PowerBroadcast, SessionCode::ResumeSuspend, 0));
}

TEST(SessionEventsService, TerminationSignalArrivesAsEndOfSessionOnTheEventLoop)
{
    int ends = 0;
    {
        // The inner scope destroys the watcher before the signal's disposition is read at the end.
        SessionEvents events([&](quint32 c, quint32, qint32) {
            ends += c == SessionCode::EndSession;
            return qint64(0);
        });
        // An ASSERT, because raising SIGTERM without the handler in place would end the whole test
        // process.
        ASSERT_TRUE(events.watchTermination());
        // Only one object can own the signal.
        SessionEvents other([](quint32, quint32, qint32) { return qint64(0); });
        EXPECT_FALSE(other.watchTermination());

        ASSERT_EQ(::raise(SIGTERM), 0);
        // raise returns after the handler has run in this thread, so a count still at 0 shows that
        // the handler left the callback to the event loop, which the qWait below runs.
        EXPECT_EQ(ends, 0); // not inside the signal handler
        QElapsedTimer timer;
        timer.start();
        while (ends == 0 && timer.elapsed() < 5000)
            QTest::qWait(10);
        EXPECT_EQ(ends, 1);
    }
    // Afterwards the previous disposition is back.
    struct sigaction current;
    // A null new action makes sigaction only report the current one. The check expects the
    // default, so SIGTERM must not have been handled otherwise before this test.
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(TrayIconService, TakesAPlaceInTheTrayOnlyOnceShownAndKeepsItUpToDate)
{
    const auto filled = [](Qt::GlobalColor colour) {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        return QIcon(pixmap);
    };
    const QIcon first = filled(Qt::red);
    const QIcon second = filled(Qt::blue);
    QObject owner;
    QMenu menu;
    auto* tray = new TrayIcon(first, &owner);
    tray->setToolTip(QStringLiteral("一"));
    tray->setContextMenu(&menu);
    // Hiding before the first show must not create the system icon: setting a tooltip and menu and
    // hiding leave placed() null and owner without such a child.
    tray->hide();
    EXPECT_EQ(tray->placed(), nullptr);
    EXPECT_TRUE(owner.findChildren<QSystemTrayIcon*>().isEmpty());
    EXPECT_FALSE(tray->isVisible());
    // QIcon has no equality operator; copies of one icon share a cache key, while the red and blue
    // icons have different ones.
    EXPECT_EQ(tray->icon().cacheKey(), first.cacheKey());

    // Shown: the place carries what was set before.
    tray->show();
    // Kept to compare later: after hiding and showing again, placed() must return this same
    // object, and owner must still hold exactly one.
    QSystemTrayIcon* placed = tray->placed();
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_TRUE(placed->isVisible());
    EXPECT_EQ(placed->icon().cacheKey(), first.cacheKey());
    EXPECT_EQ(placed->toolTip(), QStringLiteral("一"));
    EXPECT_EQ(placed->contextMenu(), &menu);

    // Later changes reach it; hiding and showing again keeps the one place.
    tray->setIcon(second);
    tray->setToolTip(QStringLiteral("二"));
    EXPECT_EQ(placed->icon().cacheKey(), second.cacheKey());
    EXPECT_EQ(placed->toolTip(), QStringLiteral("二"));
    tray->hide();
    EXPECT_FALSE(tray->isVisible());
    EXPECT_FALSE(placed->isVisible());
    tray->show();
    EXPECT_EQ(tray->placed(), placed);
    EXPECT_EQ(owner.findChildren<QSystemTrayIcon*>().size(), 1);

    // A click on it reaches the icon's users.
    std::vector<QSystemTrayIcon::ActivationReason> reasons;
    QObject::connect(tray, &TrayIcon::activated,
                     [&reasons](QSystemTrayIcon::ActivationReason reason) { reasons.push_back(reason); });
    // Emitted by hand in place of a real click; the reason has to come through TrayIcon's own
    // signal once and unchanged.
    Q_EMIT placed->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(reasons, std::vector<QSystemTrayIcon::ActivationReason>{QSystemTrayIcon::DoubleClick});
}
