// The real program on desktops that look different, each set up the way its user sets it: a dark or a light colour
// scheme and a font size in the desktop's settings file (read by Qt's desktop theme), or a doubled scale. On the
// screen of each: every text the program colours itself reads at 4.5:1 or better, nothing sticks out of its window,
// and every window is pictured. With TESSELA_SCREENSHOT_DIR set the pictures are also kept there, named
// "<look>-<window>.png" (docs/screenshots keeps them).

#include "ProgramOnDesktop.h"
#include "TextContrast.h"

#include <QImage>

#include <algorithm>

#include <functional>
#include <ostream>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

struct Look
{
    const char* name;
    bool dark;
    int points;
    int scale;
};

void PrintTo(const Look& look, std::ostream* out)
{
    *out << look.name;
}

// The colour schemes as the desktop's settings file gives them (its default light and dark schemes).
QByteArray colourScheme(bool dark)
{
    const QByteArray window = dark ? "49,54,59" : "239,240,241";
    const QByteArray text = dark ? "252,252,252" : "35,38,41";
    const QByteArray view = dark ? "35,38,41" : "252,252,252";
    QByteArray scheme;
    for (const QByteArray& group : {QByteArray("Window"), QByteArray("Button")})
        scheme += "[Colors:" + group + "]\nBackgroundNormal=" + window + "\nForegroundNormal=" + text + "\n\n";
    scheme += "[Colors:View]\nBackgroundNormal=" + view + "\nBackgroundAlternate=" + window +
              "\nForegroundNormal=" + text + "\n\n";
    scheme += "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n\n";
    return scheme;
}

class DesktopLook : public ProgramOnDesktop, public ::testing::WithParamInterface<Look>
{
protected:
    void prepareDesktop() override
    {
        const Look look = GetParam();
        const QByteArray font = "Sans Serif," + QByteArray::number(look.points) + ",-1,5,50,0,0,0,0,0";
        ASSERT_TRUE(writeFile(m_env.configDir() + QStringLiteral("/kdeglobals"),
                              "[General]\nfont=" + font + "\n\n" + colourScheme(look.dark)));
        m_env.set("XDG_CURRENT_DESKTOP", QStringLiteral("KDE"));
        m_env.set("KDE_SESSION_VERSION", QStringLiteral("5"));
        m_env.set("QT_QPA_PLATFORMTHEME", QStringLiteral("kde"));
        if (look.scale != 1) {
            m_env.set("QT_SCALE_FACTOR", QString::number(look.scale));
            m_screen *= look.scale;
        }
        // Little time is no warning; few points are: the account panel shows both colours at once.
        ASSERT_TRUE(m_sim.modifyAccount(kTel, {{QStringLiteral("service_point"), 100}}));
    }

    // The screen once the windows have painted.
    QImage screen()
    {
        const QString file = m_env.root() + QStringLiteral("/screen.png");
        EXPECT_TRUE(XSession::stillScreenshot(file)) << "the screen did not settle";
        return QImage(file);
    }

    // Keeps the window's part of the screen, with its frame, for the eye.
    void picture(const QImage& shot, const QJsonObject& window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("TESSELA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // The bus gives places in the program's own pixels; the screen has the scale's.
        const int scale = GetParam().scale;
        const QRect place = rectOf(window[QStringLiteral("extents")]);
        const QRect area = QRect(place.topLeft() * scale, place.size() * scale).adjusted(-6, -28, 6, 6);
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.copy(area.intersected(shot.rect()))
                        .save(QDir(folder).filePath(QLatin1String(GetParam().name) + QLatin1Char('-') + name +
                                                    QStringLiteral(".png"))));
    }

    static QRect rectOf(const QJsonValue& extents)
    {
        const QJsonArray box = extents.toArray();
        return box.size() == 4 ? QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt()) : QRect();
    }

    // The contrast of an object's text on the screen, inside the frame a sunken panel draws and right of a picture
    // laid over its start (the status line's state picture): the picture's colours are not the text's.
    static double contrastOf(const QImage& shot, const Tree& tree, const QJsonObject& object)
    {
        QRect area = rectOf(object[QStringLiteral("extents")]).adjusted(2, 2, -2, -2);
        for (const QJsonValue& value : tree.objects) {
            const QRect other = rectOf(value[QStringLiteral("extents")]);
            if (value != object && !other.isEmpty() && other.width() < area.width() / 2 && area.intersects(other) &&
                other.left() <= area.left() + other.width())
                area.setLeft(std::max(area.left(), other.right() + 2));
        }
        if (area.isEmpty() || !shot.rect().contains(area))
            return 0;
        return textContrast(shot.copy(area), 3);
    }

    void expectReadable(const QImage& shot, const Tree& tree, const QString& role,
                        const std::function<bool(const QString&)>& named, const char* what)
    {
        if (GetParam().scale != 1)
            return; // measured where a screen pixel is a pixel of the program
        const QJsonObject object = findObject(tree, role, named);
        ASSERT_FALSE(object.isEmpty()) << what << " not found";
        EXPECT_GE(contrastOf(shot, tree, object), kReadableContrast)
            << what << " (" << object[QStringLiteral("name")].toString().toStdString() << ")";
    }

    static QJsonObject findObject(const Tree& tree, const QString& role,
                                  const std::function<bool(const QString&)>& named)
    {
        for (const QJsonValue& value : tree.objects)
            if (value[QStringLiteral("role")].toString() == role &&
                named(value[QStringLiteral("name")].toString().trimmed()))
                return value.toObject();
        return {};
    }

    // Every object lies inside its window: a control pushed out by a larger font would be cut off by the window's edge.
    static std::string outsideTheirWindows(const Tree& tree)
    {
        // Rows and columns of a list scroll inside it; menus are windows of their own.
        static const QStringList scrolled = {QStringLiteral("table cell"),    QStringLiteral("tree item"),
                                             QStringLiteral("list item"),     QStringLiteral("table column header"),
                                             QStringLiteral("column header"), QStringLiteral("table row header")};
        QStringList found;
        for (const QJsonValue& value : tree.objects) {
            const QRect box = rectOf(value[QStringLiteral("extents")]);
            const QRect window = rectOf(value[QStringLiteral("window")]);
            if (box.isEmpty() || window.isEmpty() || scrolled.contains(value[QStringLiteral("role")].toString()))
                continue;
            if (!window.adjusted(-1, -1, 1, 1).contains(box))
                found << QStringLiteral("%1[%2] at %3,%4 %5x%6 outside %7,%8 %9x%10")
                             .arg(value[QStringLiteral("role")].toString(), value[QStringLiteral("name")].toString())
                             .arg(box.x())
                             .arg(box.y())
                             .arg(box.width())
                             .arg(box.height())
                             .arg(window.x())
                             .arg(window.y())
                             .arg(window.width())
                             .arg(window.height());
        }
        return found.join(QLatin1Char('\n')).toStdString();
    }

    static std::function<bool(const QString&)> is(const QString& name)
    {
        return [name](const QString& text) { return text == name; };
    }
    static std::function<bool(const QString&)> matches(const QString& pattern)
    {
        return [re = QRegularExpression(pattern)](const QString& text) { return re.match(text).hasMatch(); };
    }
};

TEST_P(DesktopLook, EveryWindowReadsAndFits)
{
    const QString dialog = QStringLiteral("dialog");
    const QString label = QStringLiteral("label");

    Tree tree = treeWhen([&](const Tree& t) { return t.has(dialog, QStringLiteral("ログイン")); });
    ASSERT_TRUE(tree.has(dialog, QStringLiteral("ログイン"))) << tree.report();
    QImage shot = screen();
    picture(shot, tree.find(dialog, QStringLiteral("ログイン")), QStringLiteral("login-dialog"));
    EXPECT_EQ(outsideTheirWindows(tree), "") << "login dialog";

    // Logged in: the headings and the account panel, its points in the warning colour.
    logInByKeys();
    ASSERT_TRUE(waitFor([&] { return !m_sim.sessionId(kTel).isEmpty(); }, 20000, 100)) << "no login";
    const QString online = kTel + QStringLiteral("(オンライン)");
    tree = treeWhen([&](const Tree& t) { return t.has(label, online) && t.has(label, QStringLiteral("100")); });
    ASSERT_TRUE(tree.has(label, online));
    shot = screen();
    const QJsonObject mainWindow = findObject(tree, QStringLiteral("frame"), [](const QString&) { return true; });
    ASSERT_FALSE(mainWindow.isEmpty()) << "no main window";
    picture(shot, mainWindow, QStringLiteral("main-window"));
    EXPECT_EQ(outsideTheirWindows(tree), "") << "main window";
    expectReadable(shot, tree, label, is(QStringLiteral("Kestrelセンターフォルダ")), "folder heading");
    expectReadable(shot, tree, label, is(QStringLiteral("Kestrelローカルフォルダ")), "folder heading");
    expectReadable(shot, tree, label, matches(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d$")), "account panel, time limit");
    expectReadable(shot, tree, label, is(QStringLiteral("100")), "account panel in the warning colour");
    expectReadable(shot, tree, label, is(online), "status line, online");

    // The options dialog page by page, and the version dialog.
    visitOptionsPages([&](int page, const Tree& pageTree) {
        picture(screen(), pageTree.find(dialog, QStringLiteral("環境設定")), QStringLiteral("options-%1").arg(page));
        EXPECT_EQ(outsideTheirWindows(pageTree), "") << "options page " << page;
    });
    XSession::keys({QStringLiteral("alt+h"), QStringLiteral("a")});
    tree = treeWhen([&](const Tree& t) { return t.has(dialog, QStringLiteral("バージョン情報")); });
    ASSERT_TRUE(tree.has(dialog, QStringLiteral("バージョン情報")));
    picture(screen(), tree.find(dialog, QStringLiteral("バージョン情報")), QStringLiteral("version"));
    EXPECT_EQ(outsideTheirWindows(tree), "") << "version dialog";
    XSession::keys({QStringLiteral("Escape")});

    // An arrival: the notice's captions, the announced kind and the two greyed ones.
    const QString notice = QStringLiteral("着信のお知らせ");
    ASSERT_FALSE(m_sim.addArrival(kTel, SimFolder::Fax).isEmpty());
    // The notice slides up into its place: it is read once it stands still, whole on the screen.
    const QRect desktop(QPoint(0, 0), m_screen / GetParam().scale);
    QJsonValue place;
    tree = treeWhen(
        [&](const Tree& t) {
            const QJsonValue now = t.find(QStringLiteral("notification"), notice)[QStringLiteral("extents")];
            const bool still = now == place && desktop.contains(rectOf(now));
            place = now;
            return still;
        },
        90000);
    const QJsonObject alert = tree.find(QStringLiteral("notification"), notice);
    ASSERT_FALSE(alert.isEmpty()) << "no notice";
    shot = screen();
    picture(shot, alert, QStringLiteral("notice"));
    EXPECT_EQ(outsideTheirWindows(tree), "") << "notice";
    Tree inNotice;
    for (const QJsonValue& value : tree.objects)
        if (value[QStringLiteral("window")] == alert[QStringLiteral("extents")])
            inNotice.objects.append(value);
    for (const char* caption : {"メッセージ", "FAX", "送信履歴"})
        expectReadable(shot, inNotice, label, is(QString::fromUtf8(caption)), "notice caption");
    XSession::keys({QStringLiteral("F6"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitFor([&] { return !readTree(m_program.processId()).has(QStringLiteral("notification"), notice); },
                        10000, 300));

    // Offline: the status line in its colour, the list greyed.
    ASSERT_TRUE(m_sim.failNext(100000, SimFailMode::Close));
    const QString offline = kTel + QStringLiteral("(オフライン)");
    tree = treeWhen([&](const Tree& t) { return t.has(label, offline); }, 90000);
    ASSERT_TRUE(tree.has(label, offline)) << "the program did not go offline";
    shot = screen();
    picture(shot, mainWindow, QStringLiteral("main-window-offline"));
    expectReadable(shot, tree, label, is(offline), "status line, offline");
    expectReadable(shot, tree, label, matches(QStringLiteral("^Kestrelセンターに接続中")), "status line, offline");
    expectReadable(shot, tree, QStringLiteral("table cell"),
                   matches(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$")), "offline message list");

    // Back online, then logged out: the status line in the palette's own colours.
    ASSERT_TRUE(m_sim.clearFaults());
    tree = treeWhen([&](const Tree& t) { return t.has(label, online); }, 90000);
    ASSERT_TRUE(tree.has(label, online)) << "the program did not come back online";
    XSession::keys({QStringLiteral("alt+f"), QStringLiteral("o")});
    const QString loggedOut = QStringLiteral("ログアウト");
    tree = treeWhen([&](const Tree& t) { return t.has(label, loggedOut); });
    ASSERT_TRUE(tree.has(label, loggedOut)) << "no logout";
    shot = screen();
    picture(shot, mainWindow, QStringLiteral("main-window-logged-out"));
    expectReadable(shot, tree, label, is(loggedOut), "status line, logged out");
    expectReadable(shot, tree, label, matches(QStringLiteral("^ログインボタンで")), "status line, logged out");
    expectReadable(shot, tree, label, matches(QStringLiteral("^(\\d{4}/\\d\\d/\\d\\d|----/--/--)$")),
                   "account panel, logged out");
}

INSTANTIATE_TEST_SUITE_P(Looks, DesktopLook,
                         ::testing::Values(Look{"light", false, 9, 1}, Look{"dark", true, 9, 1},
                                           Look{"font11", false, 11, 1}, Look{"font14", false, 14, 1},
                                           Look{"scale2x", false, 9, 2}),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

} // namespace
