#pragma once

#include "service/KestrelHttp.h"
#include "service/KestrelWebUpload.h"

namespace KestrelApp {

// The two process-wide transport objects. The first call (made at start-up) creates both; they are destroyed
// at exit. Every service request of the program goes through them, one at a time, on the window's thread.
KestrelHttp& http();
KestrelWebUpload& webupload();

// The end of the program (the session ends): the transfer under way stops and every request after it fails at
// once, so no run of requests (a forward of several faxes, a session check's attempts, a refresh of three folders)
// holds up the end sequence. Safe inside a signal handler. Nothing turns it back except ResumeTransfers, which the
// end sequence uses for its own last request.
void EndTransfers() noexcept;
bool TransfersEnded() noexcept;
void ResumeTransfers() noexcept;

} // namespace KestrelApp
