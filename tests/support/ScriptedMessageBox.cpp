/*
 * Stands in for the program's message boxes: a box is recorded, the hook runs, then the oldest
 * scripted answer or a default is returned.
 */
#include "support/ScriptedMessageBox.h"

namespace TesselaTest {

using namespace KestrelApp::Platform;

ScriptedMessageBox::ScriptedMessageBox()
{
    MessageBox::install(this);
}

ScriptedMessageBox::~ScriptedMessageBox()
{
    MessageBox::install(nullptr);
}

MsgResult ScriptedMessageBox::show(const MsgRequest& request)
{
    m_shown.push_back(request);
    // Runs before the script is read, so an answer queued in the hook still serves this box.
    if (whileOpen)
        whileOpen(request);
    if (!m_answers.empty()) {
        const MsgResult answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    return request.defaultButton == MsgResult::None ? firstButton(request.buttons) : request.defaultButton;
}

} // namespace TesselaTest
