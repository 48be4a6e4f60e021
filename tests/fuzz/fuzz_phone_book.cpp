// The phone book's readers of outside files: a vCard or CSV file that the user imports (the book's own file is read
// by the same vCard reader once the file layer has read it whole). Every entry has a number as the book keeps it
// (digits with single hyphens between them, a leading plus), a name without blanks around it, and the book saved of
// the entries reads back as the same entries.

#include "FuzzSupport.h"

#include "fax_making/PhoneBook.h"

#include <QRegularExpression>

#include <algorithm>

using namespace KestrelApp;
using FaxMaking::PhoneBook;
using TesselaFuzz::check;

namespace {

bool same(const QList<PhoneBook::Entry>& a, const QList<PhoneBook::Entry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PhoneBook::Entry& x, const PhoneBook::Entry& y) {
        return x.number == y.number && x.name == y.name;
    });
}

void checkEntries(const QList<PhoneBook::Entry>& entries)
{
    static const QRegularExpression number(QStringLiteral("^\\+?[0-9]+(-[0-9]+)*$"));
    for (const PhoneBook::Entry& entry : entries) {
        check(number.match(entry.number).hasMatch(), "an entry's number is digits with single hyphens");
        check(entry.name == entry.name.trimmed(), "an entry's name has no blanks around it");
    }
    check(same(PhoneBook::fromVCard(PhoneBook::toVCard(entries)), entries), "the book saved reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = TesselaFuzz::bytes(data, size);
    checkEntries(PhoneBook::fromVCard(text));
    checkEntries(PhoneBook::fromCsv(text));
    return 0;
}
