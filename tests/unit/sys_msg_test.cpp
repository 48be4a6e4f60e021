/*
 * Checks which message box each error code or system error brings up and what the caller gets
 * back. A scripted box stands in for the real one: it is given its answer before the call and
 * afterwards tells what was shown, so no test waits for a user. Error codes go through a table in
 * which the question flag matters for some codes only. The remaining tests cover the plain notice,
 * the yes/no question and the text for errno.
 */
#include "foundation/SysMsgCls.h"
#include "support/ScriptedMessageBox.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace KestrelApp;
using namespace KestrelApp::Platform;
using TesselaTest::ScriptedMessageBox;

namespace {

// The modem texts share this beginning; the rows hold only what follows it.
const char* const kModem = "モデム接続エラーが発生しました。";

// One call of ShowErrorMessage with the reply given to its box and everything the box must show.
struct ErrorRow
{
    int code;
    int questionFlag;
    MsgResult answer; // what the user presses (ignored when no box is shown)
    const char* text; // nullptr: no box
    MsgButtons buttons;
    // In the rows below OK gives 1, Yes 6, No 7, and 0 means that no box appeared.
    int result;
};

QString modem(const char* rest)
{
    return QString::fromUtf8(kModem) + QString::fromUtf8(rest);
}

} // namespace

TEST(SysMsg, ShowErrorMessageFollowsTheAdapterErrorTable)
{
    // Code 10002 depends on the flag: 0 warns, 1 asks whether to check the ports, and 2 or -1 show
    // nothing. Code 10001 shows the same warning for 0 and 1, and 10010 stays silent for both. The
    // question continues on the line of the common beginning, while the warnings start a new one,
    // hence the line break in some rows only.
    const ErrorRow rows[] = {
        {10001, 0, MsgResult::Ok, "\nCOMポートが見つかりません。", MsgButtons::Ok, 1},
        {10001, 1, MsgResult::Ok, "\nCOMポートが見つかりません。", MsgButtons::Ok, 1},
        {10002, 0, MsgResult::Ok, "\nモデムの接続状態を確認してください。", MsgButtons::Ok, 1},
        {10002, 1, MsgResult::Yes, "モデムの接続状態を確認してください。\n自動でポートのチェックを行いますか？",
         MsgButtons::YesNo, 6},
        {10002, 1, MsgResult::No, "モデムの接続状態を確認してください。\n自動でポートのチェックを行いますか？",
         MsgButtons::YesNo, 7},
        {10002, 2, MsgResult::Ok, nullptr, MsgButtons::Ok, 0},
        {10002, -1, MsgResult::Ok, nullptr, MsgButtons::Ok, 0},
        {10010, 0, MsgResult::Ok, nullptr, MsgButtons::Ok, 0},
        {10010, 1, MsgResult::Ok, nullptr, MsgButtons::Ok, 0},
    };
    for (const ErrorRow& row : rows) {
        // A new box for each row makes the count of shown boxes start at zero.
        ScriptedMessageBox box;
        box.answer(row.answer);
        EXPECT_EQ(SysMsgCls().ShowErrorMessage(row.code, row.questionFlag), row.result)
            << row.code << "/" << row.questionFlag;
        // Rows without a text stop here, because there is no last box to look at.
        if (!row.text) {
            EXPECT_TRUE(box.shown().empty()) << row.code << "/" << row.questionFlag;
            continue;
        }
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_EQ(box.last().text, modem(row.text)) << row.code << "/" << row.questionFlag;
        EXPECT_EQ(box.last().caption, QStringLiteral("Tessela"));
        EXPECT_EQ(box.last().icon, MsgIcon::Warning);
        EXPECT_EQ(box.last().buttons, row.buttons);
    }
}

TEST(SysMsg, ShowErrorMessageFixedAndGenericTexts)
{
    // Two codes have a text of their own; the others listed share a general text with the number
    // in brackets. Zero and negative codes are no exception: -5 ends in [-5] and still shows a
    // box.
    const struct
    {
        int code;
        QString text;
    } rows[] = {
        {10003, QStringLiteral("モデム操作エラーが発生しました。")},
        {10011, QStringLiteral("送信中にFAX通信が中断しました。")},
        {10004, QStringLiteral("Ferroxでエラーが発生しました。ErrNo:[10004]")},
        {10007, QStringLiteral("Ferroxでエラーが発生しました。ErrNo:[10007]")},
        {10009, QStringLiteral("Ferroxでエラーが発生しました。ErrNo:[10009]")},
        {10020, QStringLiteral("Ferroxでエラーが発生しました。ErrNo:[10020]")},
        {0, QStringLiteral("Ferroxでエラーが発生しました。ErrNo:[0]")},
        {-5, QStringLiteral("Ferroxでエラーが発生しました。ErrNo:[-5]")},
    };
    for (const auto& row : rows) {
        // The flag must make no difference for these codes: both values give one warning with an
        // OK button and the result 1.
        for (int flag : {0, 1}) {
            ScriptedMessageBox box;
            EXPECT_EQ(SysMsgCls().ShowErrorMessage(row.code, flag), 1) << row.code;
            ASSERT_EQ(box.shown().size(), 1u);
            EXPECT_EQ(box.last().text, row.text);
            EXPECT_EQ(box.last().caption, QStringLiteral("Tessela"));
            EXPECT_EQ(box.last().icon, MsgIcon::Warning);
            EXPECT_EQ(box.last().buttons, MsgButtons::Ok);
        }
    }
}

TEST(SysMsg, LocalAndYesNoBoxes)
{
    ScriptedMessageBox box;
    SysMsgCls msg;
    msg.LocalMsaage(QStringLiteral("ファイルが開けません"));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, QStringLiteral("ファイルが開けません"));
    EXPECT_EQ(box.last().caption, QStringLiteral("Error"));
    EXPECT_EQ(box.last().icon, MsgIcon::Information);
    EXPECT_EQ(box.last().buttons, MsgButtons::Ok);

    // The answer has to be set before the call, as the question returns only once it has a reply.
    box.answer(MsgResult::Yes);
    EXPECT_TRUE(msg.YesNoMsaage(QStringLiteral("作成しますか？")));
    EXPECT_EQ(box.last().caption, QStringLiteral("確認"));
    EXPECT_EQ(box.last().icon, MsgIcon::Question);
    EXPECT_EQ(box.last().buttons, MsgButtons::YesNo);
    box.answer(MsgResult::No);
    EXPECT_FALSE(msg.YesNoMsaage(QStringLiteral("作成しますか？")));
}

TEST(SysMsg, ShowMsaageDescribesTheLastSystemErrorOrShowsNothing)
{
    ScriptedMessageBox box;
    SysMsgCls msg;
    // Earlier calls may have left a value in errno, so it is cleared to stand for "no error".
    errno = 0;
    msg.ShowMsaage();
    EXPECT_TRUE(box.shown().empty());

    // Set directly before the call, because any library call in between could change errno.
    errno = ENOENT;
    msg.ShowMsaage();
    ASSERT_EQ(box.shown().size(), 1u);
    // The expected text comes from strerror at run time, so the check does not depend on the
    // language of the system.
    EXPECT_EQ(box.last().text, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(box.last().text.isEmpty());
    EXPECT_EQ(box.last().caption, QStringLiteral("Error"));
    EXPECT_EQ(box.last().icon, MsgIcon::Information);
}
