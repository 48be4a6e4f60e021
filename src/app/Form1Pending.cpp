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

// Server folder view.
bool Form1::UpdateServerFolderInfo(int)
{
    trace("UpdateServerFolderInfo");
    return false;
}
void Form1::UpdateUnReadCount(SEL_FOLDER)
{
    trace("UpdateUnReadCount");
}
void Form1::mnuF_Update_Click()
{
    trace("mnuF_Update_Click");
}
void Form1::lblMessage_Click()
{
    trace("lblMessage_Click");
}
void Form1::lblMSRecvFax_Click()
{
    trace("lblMSRecvFax_Click");
}
void Form1::lblMSSendFax_Click()
{
    trace("lblMSSendFax_Click");
}
void Form1::lblRecvFax_Click()
{
    trace("lblRecvFax_Click");
}
void Form1::lblWaitSendFax_Click()
{
    trace("lblWaitSendFax_Click");
}
void Form1::lblSendFax_Click()
{
    trace("lblSendFax_Click");
}
void Form1::MailListLV_ColumnClick(int)
{
    trace("MailListLV_ColumnClick");
}

// Opening messages.
void Form1::MailListLV_DoubleClick()
{
    trace("MailListLV_DoubleClick");
}

// Local folder tree and files, clipboard and file commands.
void Form1::ResetFolderTV()
{
    trace("ResetFolderTV");
}
void Form1::LocalFolderTV_AfterSelect()
{
    trace("LocalFolderTV_AfterSelect");
}
void Form1::LocalTV_Click()
{
    trace("LocalTV_Click");
}
void Form1::LocalFolderTV_MouseDown(const QPoint&)
{
    trace("LocalFolderTV_MouseDown");
}
void Form1::SetEditMenu()
{
    trace("SetEditMenu");
}
void Form1::MailListLV_MouseUp()
{
    trace("MailListLV_MouseUp");
}
bool Form1::MailListLV_KeyDown(QKeyEvent*)
{
    return false;
}
void Form1::mnuE_Copy_Click()
{
    trace("mnuE_Copy_Click");
}
void Form1::mnuE_Paste_Click()
{
    trace("mnuE_Paste_Click");
}
void Form1::mnuE_Delete_Click()
{
    trace("mnuE_Delete_Click");
}
void Form1::mnuE_FileName_Click()
{
    trace("mnuE_FileName_Click");
}
void Form1::mnuE_Open_Click()
{
    trace("mnuE_Open_Click");
}
void Form1::mnuE_UnOpened_Click()
{
    trace("mnuE_UnOpened_Click");
}
void Form1::mnuE_SelAll_Click()
{
    trace("mnuE_SelAll_Click");
}
void Form1::mnuE_MakeFolder_Click()
{
    trace("mnuE_MakeFolder_Click");
}
void Form1::mnuE_RenameFolder_Click()
{
    trace("mnuE_RenameFolder_Click");
}
void Form1::mnuE_EraseFolder_Click()
{
    trace("mnuE_EraseFolder_Click");
}

// Printing.
void Form1::mnuF_Print_Click()
{
    trace("mnuF_Print_Click");
}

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
