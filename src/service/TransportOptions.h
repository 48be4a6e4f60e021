#pragma once

// Internal to the transport: only the transport's .cpp files include this (libcurl is a private dependency).

#include "service/TransferLimits.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <chrono>

namespace KestrelApp::TransportOptions {

// Seconds to reach the server, and the stall limit: less than StallBytesPerSecond for StallSeconds ends a
// transfer, so a silent server cannot hold the window forever.
constexpr long ConnectTimeoutSeconds = 15;
constexpr long StallBytesPerSecond = 1;
constexpr long StallSeconds = 60;

// A system with a hashed CA folder (systemCaFolder) is trusted through it, with an extra CA file (TESSELA_CA_FILE)
// beside it. Otherwise, the certificates to trust when TESSELA_CA_FILE names an extra CA file: the system's bundle
// followed by that file, so both stay trusted. Empty when no extra file is configured (libcurl's own system store
// applies then).
QByteArray extraTrustBundle();
// The system's CA bundle file as libcurl was built to use it.
QString systemCaFile();
// The system's CA folder as libcurl was built to use it, when it holds certificates under their subject hashes;
// empty otherwise.
QString systemCaFolder();
// The same bundle written once to a file in the user's private runtime folder (named after its content), so
// libcurl can keep the parsed store between connections; empty when there is no extra CA or it cannot be written.
QString extraTrustFile();

// One libcurl handle with its error buffer, for the lifetime of a client. The handle is made with the client's
// first request (which loads libcurl, so a start that makes none never does); nullptr when libcurl could not make it.
struct Handle
{
    Handle();
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    CURL* curl();
    char errorBuffer[CURL_ERROR_SIZE];

private:
    CURL* m_curl = nullptr;
    bool m_made = false;
};

// Holds one transfer to its limits: the progress hook ends it on the abort flag, at the end of the program
// (EndTransfers) or when it moves too slowly, and
// the body writers count what arrives against the size cap. The pace is measured on the wire's own clock.
class Guard
{
public:
    explicit Guard(const std::atomic<bool>* abortFlag) : m_abortFlag(abortFlag) {}

    // Starts the watch for a request of these limits.
    void begin(const TransferLimits& limits);
    const TransferLimits& limits() const { return m_limits; }
    // Counts answer bytes; false once they pass the cap, and the writer then refuses them.
    bool take(qint64 bytes);
    // Whether the transfer may go on, from libcurl's counts of bytes moved.
    bool keepGoing(qint64 downloaded, qint64 uploaded);
    // Why the guard ended the transfer; empty when it did not.
    QString breachText() const;

private:
    enum class Breach { None, TooLarge, TooSlow };

    const std::atomic<bool>* m_abortFlag;
    TransferLimits m_limits;
    std::chrono::steady_clock::time_point m_started;
    qint64 m_taken = 0;
    Breach m_breach = Breach::None;
};

// Applies what every request shares: HTTPS only, verified peer and host name, the trust bundle, the time-outs,
// the guard's size cap, deadline and progress hook, no signals and the error buffer (CURL_ERROR_SIZE bytes).
void applyCommon(CURL* curl, char* errorBuffer, Guard* guard);

// Runs the prepared transfer. 0 when a complete answer below 400 arrived; otherwise libcurl's error code with its
// text in lastError (the guard's reason when it ended the transfer), or the HTTP status with "HTTP <status>".
int perform(Handle& handle, const Guard& guard, QString& lastError);

// The text for a failed transfer: the error buffer when libcurl filled it, else libcurl's text for the code.
QString errorText(int code, const char* errorBuffer);

} // namespace KestrelApp::TransportOptions
