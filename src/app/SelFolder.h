#pragma once

namespace KestrelApp {

// The folder the main window shows. The numbers are fixed: the service's folder numbers are 1 to 3.
enum class SEL_FOLDER : int {
    Non = 0,         // a folder of the local tree, or none
    MSRecvFax = 1,   // service: received faxes
    MSSendFax = 2,   // service: fax send results
    MSMessage = 3,   // service: voice messages
    RecvFax = 4,     // local: received faxes
    SendFax = 5,     // local: sent faxes
    WaitSendFax = 6, // local: faxes waiting to be sent
};

} // namespace KestrelApp
