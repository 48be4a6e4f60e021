// Operations and command handlers of the main window whose work belongs to subsystems built after the
// window itself. Until each one is built in its own subsystem's file it only writes its trace lines and does
// nothing else; whoever builds one removes its definition from here. Nothing here reports a success.

#include "app/Form1.h"

#include "app/Form1Log.h"

namespace KestrelApp {

namespace {
void trace(const char* method)
{
    Form1Log::Start(method);
    Form1Log::End(method);
}
} // namespace

// Web pages.
void Form1::OpenWebMail(int)
{
    trace("OpenWebMail");
}
void Form1::OpenFileFaxSend()
{
    trace("OpenFileFaxSend");
}
void Form1::mnuF_Open_Click()
{
    trace("mnuF_Open_Click");
}
void Form1::mnuF_FaxSend_Click()
{
    trace("mnuF_FaxSend_Click");
}
void Form1::mnuH_Help_Click()
{
    trace("mnuH_Help_Click");
}

// Dialogs.
void Form1::mnuS_Env_Click()
{
    trace("mnuS_Env_Click");
}
void Form1::mnuH_Ver_Click()
{
    trace("mnuH_Ver_Click");
}

} // namespace KestrelApp
