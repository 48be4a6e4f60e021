// The real program used with the keyboard alone under a window manager: key presses only, no pointer. What each
// key did is read back through the accessibility bus (the focus, the current folder, the list's order) and from the
// requests the service received.

#include "DesktopOpenerStandIn.h"
#include "ProgramOnDesktop.h"

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

class KeyboardAlone : public ProgramOnDesktop
{
protected:
    // The boxes are answered "no": the message asked about stays. The desktop's opener is a stand-in, so an opened
    // message starts no player of this machine's and the test can tell when the program has handed it on.
    void prepareDesktop() override
    {
        m_env.set("TESSELA_MESSAGEBOX_PREFER", QStringLiteral("no"));
        m_env.set("PATH", QString::fromLocal8Bit(qgetenv("PATH")));
    }

    OpenedFiles m_opened;
};

QString radio()
{
    return QStringLiteral("radio button");
}

TEST_F(KeyboardAlone, LogInChooseFoldersOpenSortAndUseEveryWindow)
{
    const QString dialog = QStringLiteral("dialog");
    ASSERT_TRUE(treeWhen([&](const Tree& t) {
                    return t.has(dialog, QStringLiteral("ログイン"));
                }).has(dialog, QStringLiteral("ログイン")));
    logInByKeys();
    ASSERT_TRUE(waitFor([&] { return !m_sim.sessionId(kTel).isEmpty(); }, 20000, 100)) << "no login";

    // After the login the current folder has the keyboard.
    Tree tree = treeWhen([](const Tree& t) { return !t.focused().isEmpty(); });
    EXPECT_EQ(withoutCount(tree.focused()[QStringLiteral("name")].toString()), QStringLiteral("メッセージ"))
        << tree.report();

    // Each of the six folders by its shortcut, in the order they are shown; the arrow keys step between them.
    struct Folder
    {
        const char* key;
        const char* name;
        const char* panel;
    };
    const Folder folders[] = {
        {"ctrl+2", "受信FAX", "Kestrelセンターフォルダ"}, {"ctrl+3", "FAX送信履歴", "Kestrelセンターフォルダ"},
        {"ctrl+4", "受信FAX", "Kestrelローカルフォルダ"}, {"ctrl+5", "送信待ちFAX", "Kestrelローカルフォルダ"},
        {"ctrl+6", "送信FAX", "Kestrelローカルフォルダ"}, {"ctrl+1", "メッセージ", "Kestrelセンターフォルダ"},
    };
    const auto current = [](const Tree& t) {
        for (const QJsonValue& value : t.objects)
            if (value[QStringLiteral("role")].toString() == radio() &&
                Tree::inState(value.toObject(), QStringLiteral("checked")))
                return withoutCount(value[QStringLiteral("name")].toString()) + QLatin1Char('/') +
                       value[QStringLiteral("description")].toString();
        return QString();
    };
    for (const Folder& folder : folders) {
        SCOPED_TRACE(folder.key);
        XSession::keys({QLatin1String(folder.key)});
        const QString expected = QString::fromUtf8(folder.name) + QLatin1Char('/') + QString::fromUtf8(folder.panel);
        tree = treeWhen([&](const Tree& t) { return current(t) == expected; });
        EXPECT_EQ(current(tree), expected);
        EXPECT_EQ(tree.focused()[QStringLiteral("role")].toString(), radio());
    }
    XSession::keys({QStringLiteral("Down")});
    tree = treeWhen([&](const Tree& t) { return current(t).startsWith(QStringLiteral("受信FAX/Kestrelセンター")); });
    EXPECT_EQ(current(tree), QStringLiteral("受信FAX/Kestrelセンターフォルダ")) << "Down from メッセージ";
    XSession::keys({QStringLiteral("Up")});
    tree = treeWhen([&](const Tree& t) { return current(t).startsWith(QStringLiteral("メッセージ/")); });
    EXPECT_EQ(current(tree), QStringLiteral("メッセージ/Kestrelセンターフォルダ")) << "Up from 受信FAX";

    // Into the list (past the local folder tree), sorted by its first shown column, and a message opened.
    XSession::keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
    tree = treeWhen([](const Tree& t) {
        return t.focused()[QStringLiteral("name")].toString() == QStringLiteral("メッセージの一覧");
    });
    ASSERT_EQ(tree.focused()[QStringLiteral("name")].toString(), QStringLiteral("メッセージの一覧")) << tree.report();
    const auto dateHeader = [](const Tree& t) {
        return t.find(QStringLiteral("table"), QStringLiteral("メッセージの一覧"))[QStringLiteral("headers")]
            .toArray()
            .at(0) // the first shown column
            .toString();
    };
    const QString before = dateHeader(tree);
    XSession::keys({QStringLiteral("alt+1")});
    tree = treeWhen([&](const Tree& t) { return dateHeader(t) != before; });
    EXPECT_NE(dateHeader(tree), before) << "Alt+1 did not sort by the date";
    // The menu key on the row with the focus, which nothing selected yet: the menu comes at once with that row's
    // commands, and its delete command asks (the menu itself is a popup, which the bus does not list).
    XSession::keys({QStringLiteral("Menu")});
    XSession::keys({QStringLiteral("d")});
    const QString boxes = m_env.root() + QStringLiteral("/message-boxes.txt");
    EXPECT_TRUE(waitFor([&] { return readFile(boxes).contains("完全に削除"); }, 10000, 200))
        << "the menu key gave no menu with the row's commands\n"
        << readFile(boxes).toStdString();
    // Enter opens the row with the focus.
    XSession::keys({QStringLiteral("Return")});
    const auto opened = [&] {
        for (const QJsonValue& request : m_sim.received())
            if (request[QStringLiteral("path")].toString().endsWith(QStringLiteral("/data")))
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(opened, 20000, 200))
        << "Enter did not open the message\n"
        << readFile(m_env.root() + QStringLiteral("/message-boxes.txt")).toStdString();
    // The program takes no command until the opener has ended: the menus are used only after that.
    EXPECT_TRUE(waitFor([&] { return !m_opened.paths().isEmpty(); }, 20000, 200))
        << "the message was never handed to the desktop's opener";

    // The options and the version dialog open from the menus and close with Escape; the focus comes back.
    for (const auto& [keys, name] :
         {std::pair{QStringList{QStringLiteral("alt+s"), QStringLiteral("e")}, QStringLiteral("環境設定")},
          std::pair{QStringList{QStringLiteral("alt+h"), QStringLiteral("a")}, QStringLiteral("バージョン情報")}}) {
        SCOPED_TRACE(name.toStdString());
        XSession::keys(keys);
        tree = treeWhen([&](const Tree& t) { return t.has(dialog, name); });
        ASSERT_TRUE(tree.has(dialog, name));
        EXPECT_FALSE(tree.focused().isEmpty()) << "nothing in the dialog has the focus";
        XSession::keys({QStringLiteral("Escape")});
        tree = treeWhen([&](const Tree& t) { return !t.has(dialog, name) && !t.focused().isEmpty(); });
        EXPECT_FALSE(tree.has(dialog, name));
        EXPECT_FALSE(tree.focused().isEmpty()) << "the focus was left on nothing";
    }

    // An arrival: the notice takes no focus when it shows; F6 in the main window moves the keyboard onto its kind
    // button, and Escape closes it.
    ASSERT_FALSE(m_sim.addArrival(kTel, SimFolder::Fax).isEmpty());
    tree = treeWhen(
        [](const Tree& t) { return t.has(QStringLiteral("notification"), QStringLiteral("着信のお知らせ")); }, 90000);
    ASSERT_TRUE(tree.has(QStringLiteral("notification"), QStringLiteral("着信のお知らせ")));
    XSession::keys({QStringLiteral("F6")});
    tree = treeWhen(
        [](const Tree& t) { return t.focused()[QStringLiteral("role")].toString() == QStringLiteral("push button"); });
    EXPECT_EQ(tree.focused()[QStringLiteral("name")].toString(), QStringLiteral("FAX")) << tree.report();
    XSession::keys({QStringLiteral("Escape")});
    tree = treeWhen(
        [](const Tree& t) { return !t.has(QStringLiteral("notification"), QStringLiteral("着信のお知らせ")); });
    EXPECT_FALSE(tree.has(QStringLiteral("notification"), QStringLiteral("着信のお知らせ")));
}

} // namespace
