// The real program read through the desktop's accessibility bus, as a screen reader reads it: every control that
// takes the focus or a click has a name, every edit field a label, and what the eye reads from colours (the current
// folder, an arrival) is there as a state or a role.

#include "ProgramOnDesktop.h"

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

using AccessibleTree = ProgramOnDesktop;

TEST_F(AccessibleTree, EveryWindowNamesItsControlsAndLabelsItsFields)
{
    const QString dialog = QStringLiteral("dialog");

    // The login dialog at start: both fields are named by their captions.
    Tree tree = treeWhen([&](const Tree& t) { return t.has(dialog, QStringLiteral("ログイン")); });
    ASSERT_TRUE(tree.has(dialog, QStringLiteral("ログイン"))) << tree.report();
    EXPECT_TRUE(tree.problems.isEmpty()) << "login dialog:\n" << tree.report();
    EXPECT_TRUE(
        tree.find(QStringLiteral("text"), QStringLiteral("「Kestrel」電話番号"))[QStringLiteral("labelled")].toBool());
    EXPECT_TRUE(tree.has(QStringLiteral("password text"), QStringLiteral("パスワード")));

    logInByKeys();
    ASSERT_TRUE(waitFor([&] { return !m_sim.sessionId(kTel).isEmpty(); }, 20000, 100)) << "no login";

    // The main window: the login button says what it does now, and the current folder is a state.
    const QString logout = QStringLiteral("ログアウト");
    const QString server = QStringLiteral("Kestrelセンターフォルダ");
    tree = treeWhen([&](const Tree& t) {
        return t.has(QStringLiteral("push button"), logout) &&
               Tree::inState(t.folder(QStringLiteral("メッセージ"), server), QStringLiteral("checked"));
    });
    EXPECT_TRUE(tree.problems.isEmpty()) << "main window:\n" << tree.report();
    EXPECT_TRUE(tree.has(QStringLiteral("push button"), logout));
    EXPECT_TRUE(Tree::inState(tree.folder(QStringLiteral("メッセージ"), server), QStringLiteral("checked")));
    EXPECT_FALSE(Tree::inState(tree.folder(QStringLiteral("FAX送信履歴"), server), QStringLiteral("checked")));
    int folders = 0;
    for (const QJsonValue& value : tree.objects)
        folders += value[QStringLiteral("role")].toString() == QStringLiteral("radio button") &&
                   !value[QStringLiteral("description")].toString().isEmpty();
    EXPECT_EQ(folders, 6) << "each folder selector is a choice that names its panel";
    // The message list is a table of its shown columns; the columns of the program's own data stay out of it.
    const QJsonObject list = tree.find(QStringLiteral("table"), QStringLiteral("メッセージの一覧"));
    ASSERT_FALSE(list.isEmpty()) << tree.named(QStringLiteral("メッセージの一覧"));
    EXPECT_EQ(list[QStringLiteral("columns")].toInt(), 4);
    const QJsonArray headers = list[QStringLiteral("headers")].toArray();
    // The date column carries the mark of the order the list is sorted in.
    EXPECT_TRUE(headers.at(0).toString().startsWith(QStringLiteral("日時")))
        << tree.named(QStringLiteral("メッセージの一覧"));
    EXPECT_EQ(headers.toVariantList().mid(1),
              (QVariantList{QStringLiteral("電話番号"), QStringLiteral("受信結果"), QStringLiteral("秒数")}))
        << tree.named(QStringLiteral("メッセージの一覧"));

    // The options dialog, page by page.
    visitOptionsPages([](int page, const Tree& pageTree) {
        EXPECT_TRUE(pageTree.problems.isEmpty()) << "options page " << page << ":\n" << pageTree.report();
    });

    // The version dialog has no title: its name is what is announced.
    XSession::keys({QStringLiteral("alt+h"), QStringLiteral("a")});
    tree = treeWhen([&](const Tree& t) { return t.has(dialog, QStringLiteral("バージョン情報")); });
    EXPECT_TRUE(tree.has(dialog, QStringLiteral("バージョン情報"))) << tree.report();
    EXPECT_TRUE(tree.problems.isEmpty()) << "version dialog:\n" << tree.report();
    XSession::keys({QStringLiteral("Escape")});

    // An arrival: the notice is an alert, and its kind buttons and its close picture are named.
    ASSERT_FALSE(m_sim.addArrival(kTel, SimFolder::Fax).isEmpty());
    tree = treeWhen(
        [&](const Tree& t) { return t.has(QStringLiteral("notification"), QStringLiteral("着信のお知らせ")); }, 90000);
    ASSERT_TRUE(tree.has(QStringLiteral("notification"), QStringLiteral("着信のお知らせ"))) << "no notice read";
    EXPECT_TRUE(tree.problems.isEmpty()) << "notice:\n" << tree.report();
    const QJsonObject fax = tree.find(QStringLiteral("push button"), QStringLiteral("FAX"));
    EXPECT_TRUE(Tree::inState(fax, QStringLiteral("enabled")) && Tree::inState(fax, QStringLiteral("focusable")));
    EXPECT_TRUE(tree.has(QStringLiteral("push button"), QStringLiteral("閉じる")));
}

} // namespace
