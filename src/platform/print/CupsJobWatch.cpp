/*
 * Asks the CUPS scheduler on this machine, over IPP, how a print job stands, by two separate
 * routes. The constructor subscribes to a queue's job-completed events and keeps the subscription
 * id and queue URI, which endedState and the destructor need. listedState uses neither and queries
 * the job by its number. endedState also moves a sequence number on, so successive calls read
 * forward through the events instead of starting over.
 */
#include "platform/print/CupsJobWatch.h"

#include <QByteArray>

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>

namespace KestrelApp::Platform {

namespace {

// The target URI goes in straight after the charset and language that ippNewRequest writes, the
// order IPP requires. cupsDoRequest frees the request it is given, so the callers delete only the
// response.
ipp_t* newRequest(ipp_op_t operation, const char* uriName, const char* uri)
{
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// No response at all is a failure. The IPP success codes run from 0 up to events-complete, so a
// reply that merely ignored an attribute still passes.
bool succeeded(ipp_t* response)
{
    return response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Held and stopped are not ends: such a job can still go on to print.
bool ended(int state)
{
    return state == IPP_JSTATE_COMPLETED || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED;
}

} // namespace

CupsJobWatch::CupsJobWatch(const QString& printer)
{
    char uri[HTTP_MAX_URI];
    // The queue name is percent-encoded here, so a space or a non-ASCII letter in it still gives a
    // valid URI.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.toUtf8().constData());
    m_printerUri = uri;
    ipp_t* request = newRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, "printer-uri", uri);
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", nullptr, "job-completed");
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", LeaseSeconds);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // After a refusal or a reply without an id, m_subscription stays 0, which the other methods
    // take as no subscription.
    if (succeeded(response)) {
        if (ipp_attribute_t* id = ippFindAttribute(response, "notify-subscription-id", IPP_TAG_INTEGER))
            m_subscription = ippGetInteger(id, 0);
    }
    ippDelete(response);
}

CupsJobWatch::~CupsJobWatch()
{
    if (m_subscription <= 0)
        return;
    ipp_t* request = newRequest(IPP_OP_CANCEL_SUBSCRIPTION, "printer-uri", m_printerUri.constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", m_subscription);
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
}

int CupsJobWatch::listedState(int jobId) const
{
    char uri[HTTP_MAX_URI];
    std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", jobId);
    ipp_t* request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int state = Unknown;
    if (succeeded(response)) {
        if (ipp_attribute_t* attr = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            state = ippGetInteger(attr, 0);
    } else if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        // Other failures leave Unknown, so that a scheduler that did not answer is not mistaken
        // for one that forgot the job.
        state = Gone;
    }
    ippDelete(response);
    return state;
}

// Reads past the events of other jobs too. An end is handed out once: a later call asks only for
// newer events and gives Unknown, so the caller must keep the first answer.
int CupsJobWatch::endedState(int jobId)
{
    if (m_subscription <= 0)
        return Unknown;
    ipp_t* request = newRequest(IPP_OP_GET_NOTIFICATIONS, "printer-uri", m_printerUri.constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", m_subscription);
    // The lowest number wanted: after events 1 to 3, the next call asks from 4.
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", m_nextSequence);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int state = Unknown;
    if (succeeded(response)) {
        // Each event is a group of its own; a nameless attribute separates two groups.
        int job = 0;
        int jobState = Unknown;
        const auto endOfEvent = [&] {
            if (job == jobId && ended(jobState))
                state = jobState;
            job = 0;
            jobState = Unknown;
        };
        for (ipp_attribute_t* attr = ippFirstAttribute(response); attr; attr = ippNextAttribute(response)) {
            const char* name = ippGetName(attr);
            if (!name || ippGetGroupTag(attr) != IPP_TAG_EVENT_NOTIFICATION) {
                endOfEvent();
                continue;
            }
            const QByteArray key(name);
            if (key == "notify-job-id" && ippGetValueTag(attr) == IPP_TAG_INTEGER)
                job = ippGetInteger(attr, 0);
            else if (key == "job-state" && ippGetValueTag(attr) == IPP_TAG_ENUM)
                jobState = ippGetInteger(attr, 0);
            else if (key == "notify-sequence-number" && ippGetValueTag(attr) == IPP_TAG_INTEGER)
                m_nextSequence = std::max(m_nextSequence, ippGetInteger(attr, 0) + 1);
        }
        // No separator follows the last group, so its event is closed here.
        endOfEvent();
    }
    ippDelete(response);
    return state;
}

} // namespace KestrelApp::Platform
