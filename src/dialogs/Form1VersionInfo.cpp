// The Help menu's version dialog as the main window opens it.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "dialogs/VersionInfoFrm.h"

namespace KestrelApp {

void Form1::mnuH_Ver_Click()
{
    Form1Log::Start("mnuH_Ver_Click");
    VersionInfoFrm dialog(this);
    dialog.ShowVersionInfoFrm();
    Form1Log::End("mnuH_Ver_Click");
}

} // namespace KestrelApp
