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

// Printing.
void Form1::mnuF_Print_Click()
{
    trace("mnuF_Print_Click");
}

} // namespace KestrelApp
