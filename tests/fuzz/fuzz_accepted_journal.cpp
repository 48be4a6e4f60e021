// The journal of accepted forwards as a forward pass finds it: whatever it holds, a fax recorded in it is known
// until it is forgotten, and forgetting one keeps another that still lies as recorded.

#include "FuzzSupport.h"

#include "fax/AcceptedFaxJournal.h"

using namespace KestrelApp;
using TesselaFuzz::check;

namespace {

struct Faxes
{
    QString forwarded;
    QString uploaded;

    Faxes()
    {
        const QByteArray page("II*\0", 4);
        const auto data = reinterpret_cast<const uint8_t*>(page.constData());
        forwarded = TesselaFuzz::writeInput(QStringLiteral("MLRF20270103120000_0312345678_N.tif"), data, 4);
        uploaded = TesselaFuzz::writeInput(QStringLiteral("送信 FAX%20 #1.tif"), data, 3);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Faxes faxes;
    const AcceptedFaxJournal journal(TesselaFuzz::writeInput(QStringLiteral("0312345678.accepted"), data, size));
    using Kind = AcceptedFaxJournal::Kind;
    journal.Contains(Kind::Forward, faxes.forwarded);
    QString error;
    check(journal.Add(Kind::Upload, faxes.uploaded, error), "a fax is recorded");
    check(journal.Add(Kind::Forward, faxes.forwarded, error), "a second fax is recorded");
    check(journal.Contains(Kind::Forward, faxes.forwarded) && journal.Contains(Kind::Upload, faxes.uploaded),
          "both recorded faxes are known");
    check(!journal.Contains(Kind::Upload, faxes.forwarded), "a forwarded fax is not taken for an uploaded one");
    check(journal.Remove(Kind::Forward, faxes.forwarded, error), "a fax is forgotten");
    check(!journal.Contains(Kind::Forward, faxes.forwarded), "a forgotten fax is not known");
    check(journal.Contains(Kind::Upload, faxes.uploaded), "the other fax is still known");
    return 0;
}
