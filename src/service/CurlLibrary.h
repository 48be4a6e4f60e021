#pragma once

namespace KestrelApp::CurlLibrary {

// libcurl is loaded and initialised with the first handle a client makes (see Platform::SystemLibrary); the client
// calls it as it would a linked libcurl. A libcurl that cannot be loaded makes no handles, the reason logged once.

// Ends libcurl's global state, if it was ever loaded.
void cleanup();

} // namespace KestrelApp::CurlLibrary
