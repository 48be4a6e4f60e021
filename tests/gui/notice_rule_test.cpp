// Which sound and which window buttons an arrival announcement gives, from the notice settings and the flags.

#include "app/NoticeRule.h"
#include "foundation/XmlCls.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

#include <functional>

using namespace KestrelApp;
using Sound = NoticeRule::Sound;

namespace {

// Everything switched on, with a ring tone file that exists.
struct NoticeSettings
{
    // Declared first, so the test folder exists before the constructor writes the tone file into
    // it and is released after the other members.
    TesselaTest::ScopedTestEnv env;
    XmlCls s;
    QString tone;

    NoticeSettings()
    {
        // The name contains Japanese characters, so the existence check and the returned path are
        // also tried with non-ASCII text.
        tone = env.root() + QStringLiteral("/着信音.wav");
        TesselaTest::writeFile(tone, QByteArray("RIFF....WAVE"));
        s.nMailIsConfirmed = 1;
        s.nRecvPopupDisplayRingToneIsSounded = 1;
        s.nRecvPopupDisplayRingTone_Msg = s.nRecvPopupDisplayRingTone_Fax = s.nRecvPopupDisplayRingTone_Ret = 1;
        s.pstrRecvPopupDisplayRingToneFilename = tone;
        s.nRecvPopupDisplay = 1;
        s.nRecvPopupDisplay_Msg = s.nRecvPopupDisplay_Fax = s.nRecvPopupDisplay_Ret = 1;
    }
};

} // namespace

TEST(NoticeRule, FaxAndVoiceTogetherGiveOneToneAndOneWindowWithTwoButtons)
{
    NoticeSettings n;
    // Takes the flags as fax, voice and send result. It only returns a decision, so these tests
    // need no main window, sound or bus.
    const NoticeRule rule = NoticeRule::decide(n.s, true, true, false);
    EXPECT_EQ(rule.sound, Sound::Wave);
    EXPECT_EQ(rule.wavePath, n.tone);
    EXPECT_TRUE(rule.window);
    EXPECT_TRUE(rule.fax);
    EXPECT_TRUE(rule.voice);
    EXPECT_FALSE(rule.sendResult);
}

// Table-driven: every row starts with all switches on, changes at most one setting and lists the
// complete expected decision.
TEST(NoticeRule, SwitchesPerKindDecideToneWindowAndButtons)
{
    NoticeSettings n;
    struct Case
    {
        const char* what;
        // Applied to the row's own copy of the settings.
        std::function<void(XmlCls&)> set;
        // The arrival flags passed to decide; the remaining members are the expected result.
        bool fax, voice, ret;
        Sound sound;
        bool window, faxButton, voiceButton, retButton;
    };
    // Tone and window switches work apart from each other. In the second row fax and voice arrive
    // with the fax window switch off: the tone still plays and the window opens, but with the
    // voice button alone. For the tone one arriving kind with its switch on is enough: in the
    // fourth row the send result sounds although the fax tone is off. Where no window opens, all
    // three buttons are expected to be false as well.
    const Case cases[] = {
        {"window switch of faxes off: tone, no window", [](XmlCls& s) { s.nRecvPopupDisplay_Fax = 0; }, true, false,
         false, Sound::Wave, false, false, false, false},
        {"fax window off, voice on: only the voice button", [](XmlCls& s) { s.nRecvPopupDisplay_Fax = 0; }, true, true,
         false, Sound::Wave, true, false, true, false},
        {"tone of faxes off, fax alone: silent window", [](XmlCls& s) { s.nRecvPopupDisplayRingTone_Fax = 0; }, true,
         false, false, Sound::None, true, true, false, false},
        {"tone of faxes off, a send result with its tone on sounds",
         [](XmlCls& s) { s.nRecvPopupDisplayRingTone_Fax = 0; }, true, false, true, Sound::Wave, true, true, false,
         true},
        {"ring tone off altogether", [](XmlCls& s) { s.nRecvPopupDisplayRingToneIsSounded = 0; }, false, true, false,
         Sound::None, true, false, true, false},
        {"missing tone file: beep",
         [](XmlCls& s) { s.pstrRecvPopupDisplayRingToneFilename += QStringLiteral(".gone"); }, false, false, true,
         Sound::Beep, true, false, false, true},
        {"no tone file named: beep", [](XmlCls& s) { s.pstrRecvPopupDisplayRingToneFilename.clear(); }, true, false,
         false, Sound::Beep, true, true, false, false},
        {"a folder is no tone file: beep", [](XmlCls& s) { s.pstrRecvPopupDisplayRingToneFilename = QDir::tempPath(); },
         true, false, false, Sound::Beep, true, true, false, false},
        {"window off altogether", [](XmlCls& s) { s.nRecvPopupDisplay = 0; }, true, true, true, Sound::Wave, false,
         false, false, false},
        {"a switch value other than 1 is off", [](XmlCls& s) { s.nRecvPopupDisplay_Msg = 2; }, false, true, false,
         Sound::Wave, false, false, false, false},
        {"arrivals not announced: nothing", [](XmlCls& s) { s.nMailIsConfirmed = 0; }, true, true, true, Sound::None,
         false, false, false, false},
        {"no flag: nothing", [](XmlCls&) {}, false, false, false, Sound::None, false, false, false, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps one row's change from reaching the next.
        XmlCls s = n.s;
        c.set(s);
        const NoticeRule rule = NoticeRule::decide(s, c.fax, c.voice, c.ret);
        // EXPECT lets the remaining rows run after a mismatch, and the streamed text names the row
        // that failed.
        EXPECT_EQ(rule.sound, c.sound) << c.what;
        EXPECT_EQ(rule.window, c.window) << c.what;
        EXPECT_EQ(rule.fax, c.faxButton) << c.what;
        EXPECT_EQ(rule.voice, c.voiceButton) << c.what;
        EXPECT_EQ(rule.sendResult, c.retButton) << c.what;
    }
}
