#pragma once

// Internal to the transport: only the transport's .cpp files include this (libcurl is a private dependency).

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <atomic>

namespace KestrelApp::TransportOptions {

// Seconds to reach the server, and the stall limit: less than StallBytesPerSecond for StallSeconds ends a
// transfer, so a silent server cannot hold the window forever.
constexpr long ConnectTimeoutSeconds = 15;
constexpr long StallBytesPerSecond = 1;
constexpr long StallSeconds = 60;

// The certificates to trust when TESSELA_CA_FILE names an extra CA file: the system's bundle followed by that
// file, so both stay trusted. Empty when no extra file is configured (libcurl's own system store applies then).
QByteArray extraTrustBundle();
// The system's CA bundle file as libcurl was built to use it.
QString systemCaFile();
// The same bundle written once to a file in the user's private runtime folder (named after its content), so
// libcurl can keep the parsed store between connections; empty when there is no extra CA or it cannot be written.
QString extraTrustFile();

// One libcurl handle with its error buffer, for the lifetime of a client; curl is nullptr when libcurl could not
// create it.
struct Handle
{
    Handle();
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    CURL* curl = nullptr;
    char errorBuffer[CURL_ERROR_SIZE];
};

// Applies what every request shares: HTTPS only, verified peer and host name, the trust bundle, the time-outs,
// no signals, the error buffer (CURL_ERROR_SIZE bytes) and the abort hook on *abortFlag.
void applyCommon(CURL* curl, char* errorBuffer, const std::atomic<bool>* abortFlag);

// Runs the prepared transfer. 0 when a complete answer below 400 arrived; otherwise libcurl's error code with its
// text in lastError, or the HTTP status with "HTTP <status>".
int perform(Handle& handle, QString& lastError);

// The text for a failed transfer: the error buffer when libcurl filled it, else libcurl's text for the code.
QString errorText(int code, const char* errorBuffer);

} // namespace KestrelApp::TransportOptions
