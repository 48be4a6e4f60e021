#pragma once

#include <QtGlobal>

namespace KestrelApp {

// What each kind of request may take from the network, so that a hostile or broken peer can neither fill the
// memory nor hold the window: an answer larger than the cap, slower on average than the floor once the grace
// period is over, or not complete by the deadline ends as a transport failure.
enum class TransferKind {
    Answer,     // a service answer: a small JSON object or list
    Attachment, // a message's attachment, written to a file
    Upload,     // a fax upload and the service's answer to it
    Page,       // a web page shown in a window of ours
};

struct TransferLimits
{
    // The most answer bytes taken; one more ends the request.
    qint64 maxBytes = 0;
    // For an answer going to a file: how many of its first bytes also stay in memory, enough to recognise a
    // refusal in place of the file.
    qint64 keptBytes = 0;
    // Bytes a second, both directions together, averaged from the start of the request, below which a request
    // still running after graceSeconds ends.
    qint64 minBytesPerSecond = 0;
    int graceSeconds = 0;
    // The request ends at this point whatever it is doing.
    int deadlineSeconds = 0;
};

// The limits in force for a kind.
TransferLimits transferLimits(TransferKind kind);
// Replaces the limits of a kind for the rest of the process (tests use small ones); restoreTransferLimits puts
// every kind back to its built-in limits.
void setTransferLimits(TransferKind kind, const TransferLimits& limits);
void restoreTransferLimits();

} // namespace KestrelApp
