#pragma once

#include "platform/MessageBox.h"

#include <deque>
#include <functional>
#include <vector>

namespace TesselaTest {

// Answers message boxes from a script and records every box shown. Installed for its lifetime.
// With the script empty, a box answers its default (first) button.
class ScriptedMessageBox final : public KestrelApp::Platform::MessageBox
{
public:
    ScriptedMessageBox();
    ~ScriptedMessageBox() override;

    KestrelApp::Platform::MsgResult show(const KestrelApp::Platform::MsgRequest& request) override;

    void answer(KestrelApp::Platform::MsgResult result) { m_answers.push_back(result); }
    const std::vector<KestrelApp::Platform::MsgRequest>& shown() const { return m_shown; }
    const KestrelApp::Platform::MsgRequest& last() const { return m_shown.back(); }
    void clear()
    {
        m_shown.clear();
        m_answers.clear();
    }
    // Runs while each box is "open", before it answers: what the user's desktop delivers meanwhile (timer ticks,
    // window messages, clicks) can be driven from here through the real event loop.
    std::function<void(const KestrelApp::Platform::MsgRequest&)> whileOpen;

private:
    std::deque<KestrelApp::Platform::MsgResult> m_answers;
    std::vector<KestrelApp::Platform::MsgRequest> m_shown;
};

} // namespace TesselaTest
