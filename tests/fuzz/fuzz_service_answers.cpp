// The service client's analyses of an answer's body, each on the same bytes: login, logout, environment, new
// arrivals, user, the list of every folder (the full list and the difference share one analysis, run a second
// time so the newest date-time kept from the first is compared), the report text and the upload answer.

#include "FuzzSupport.h"

#include "service/httpCovCls.h"
#include "service/webuploadCovCls.h"

#include <exception>
#include <memory>

using namespace KestrelApp;
using TesselaFuzz::check;

namespace {

// The list and report text analyses leave what the reader throws (a number beyond a double) to the requests that
// run them, which catch it and count the request failed; here it is caught as they do.
template <class Analysis> void asItsRequestDoes(Analysis analysis)
{
    try {
        analysis();
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TesselaFuzz::scratchDir();
    const QByteArray body = TesselaFuzz::bytes(data, size);
    // One client and one list for the process, as in the program (and a fresh 600 KB client per input would cost
    // more than the analyses); what an earlier input left is reset as a new session would find it.
    static const auto client = std::make_unique<httpCovCls>();
    static stDataListArray list;
    client->szFaxDateTime.clear();
    client->szSendDateTime.clear();
    client->szMsgDateTime.clear();

    client->LoginInfoAnalysis(body);
    check(client->szMsg.size() <= httpCovCls::TextMaxBytes && client->szSession_id.size() <= httpCovCls::TextMaxBytes,
          "login texts within their length");
    client->LogoutInfoAnalysis(body);
    client->EnvironInfoAnalysis(body);
    check(client->szUpdTime.size() <= httpCovCls::TextMaxBytes, "environment texts within their length");
    client->NewArriveInfoAnalysis(body);
    client->UserInfoAnalysis(body);

    for (int folder = 1; folder <= 3; ++folder) {
        for (int pass = 0; pass < 2; ++pass) {
            list.clear();
            asItsRequestDoes([&] { client->MailListAnalysis(body, list.data(), folder); });
            const qint32 count = folder == 1   ? client->nFaxListCnt
                                 : folder == 2 ? client->nSendListCnt
                                               : client->nMsgListCnt;
            check(count >= 0 && count <= MaxDataListCount, "list count within the folder's room");
        }
    }

    QByteArray report = "earlier";
    asItsRequestDoes([&] { client->MessageTextAnalysis(body, report); });
    check(report.size() <= httpCovCls::TextMaxBytes, "report text within its length");

    webuploadCovCls upload;
    upload.ResultInfoAnalysis(body);
    check(upload.szMsg.size() <= webuploadCovCls::TextMaxBytes, "upload message within its length");
    return 0;
}
