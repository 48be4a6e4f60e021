#pragma once

#include "service/KestrelHttp.h"
#include "service/KestrelWebUpload.h"

namespace KestrelApp {

// The two process-wide transport objects. The first call (made at start-up) creates both; they are destroyed
// at exit. Every service request of the program goes through them, one at a time, on the window's thread.
KestrelHttp& http();
KestrelWebUpload& webupload();

} // namespace KestrelApp
