// The fax-send progress window as the main window drives it.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "fax/FaxSendProgressFrm.h"

#include <QGuiApplication>
#include <QScreen>

#include <exception>

namespace KestrelApp {

namespace {

// Centred on the screen when the main window is minimised or hidden, else over the main window.
void centre(QWidget* window, const QWidget* over)
{
    // The size must be settled first, since the centring below uses the width and height.
    window->adjustSize();
    QRect area;
    if (over->isMinimized() || !over->isVisible()) {
        const QScreen* screen = over->screen() ? over->screen() : QGuiApplication::primaryScreen();
        area = screen ? screen->availableGeometry() : QRect();
    } else {
        area = over->frameGeometry();
    }
    // An area of 800 x 600 at (100, 50) has its centre at (499, 349), so a 200 x 100 window moves
    // to (399, 299). Without a valid area the window keeps its default place.
    if (area.isValid())
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

} // namespace

void Form1::ShowFaxSendProgressFrm()
{
    try {
        CloseFaxSendProgressFrm();
        auto* window = new FaxSendProgressFrm(this);
        window->pstrURL = GetFaxSendInfoURL();
        // The factor turns an interval of 5 into 5000. Address and interval are set before show(),
        // so the window has them when it appears.
        window->lInterval = httpCov.nFSendInfoInterval * 1000;
        pFaxSendProgressFrm = window;
        centre(window, this);
        window->show();
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("ShowFaxSendProgressFrm"), QString::fromLocal8Bit(e.what()));
    }
}

// Being logged out closes the window whatever the state; with the progress setting off the call
// does nothing.
void Form1::UpdateFaxSendProgressFrm(int nState, const QString& pstrTelNumber, const QString& pstrEndTime)
{
    try {
        if (!blnIsLogIn) {
            CloseFaxSendProgressFrm();
            return;
        }
        if (xmlData.nFaxSendProgress != 1)
            return;
        // States such as 3 and 4 are not in this list: they update a visible window but never
        // bring back one the user has closed.
        const bool opens = nState == 0 || nState == 1 || nState == 2 || nState == -1 || nState == -2;
        if (!IsShowFaxSendProgressFrm()) {
            if (!opens)
                return;
            ShowFaxSendProgressFrm();
            // ShowFaxSendProgressFrm logs its exceptions and returns normally, so the pointer is
            // the only sign that it failed.
            if (!pFaxSendProgressFrm)
                return;
        } else if (nState != 0 && opens) {
            // State 0 does not get here, so it neither restores nor raises a window already shown.
            if (pFaxSendProgressFrm->isMinimized())
                pFaxSendProgressFrm->showNormal();
            pFaxSendProgressFrm->raise();
            pFaxSendProgressFrm->activateWindow();
        }
        // The texts are stored before SetState, so the new state is never set beside the number
        // and time of an earlier fax.
        pFaxSendProgressFrm->pstrTelNumber = pstrTelNumber;
        pFaxSendProgressFrm->pstrEndTime = pstrEndTime;
        pFaxSendProgressFrm->SetState(nState);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("UpdateFaxSendProgressFrm"), QString::fromLocal8Bit(e.what()));
    }
}

void Form1::CloseFaxSendProgressFrm()
{
    if (pFaxSendProgressFrm)
        pFaxSendProgressFrm->close();
    pFaxSendProgressFrm = nullptr;
}

bool Form1::IsShowFaxSendProgressFrm() const
{
    // A hidden window counts as not shown, so the next opening state replaces it with a new one.
    return pFaxSendProgressFrm && pFaxSendProgressFrm->isVisible();
}

} // namespace KestrelApp
