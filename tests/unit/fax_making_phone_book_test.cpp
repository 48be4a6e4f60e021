// The phone book: a vCard 4.0 file of the account, replaced whole; the vCard and CSV files address books export
// read back as names and fax numbers.
#include "fax_making/PhoneBook.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using KestrelApp::FaxMaking::PhoneBook;

namespace {

QStringList described(const QList<PhoneBook::Entry>& entries)
{
    QStringList out;
    for (const PhoneBook::Entry& entry : entries)
        out << entry.name + QLatin1Char('=') + entry.number;
    return out;
}

TEST(FaxMakingPhoneBook, SavedAsVCardAndReadBackWithEveryCharacter)
{
    QTemporaryDir dir;
    PhoneBook book(dir.path());
    ASSERT_TRUE(book.load(nullptr));
    EXPECT_TRUE(book.entries().isEmpty());
    book.put({QStringLiteral("03-1234-5678"), QStringLiteral("山田商事, 営業部; 第一課")});
    book.put({QStringLiteral("0611112222"), QStringLiteral("大阪支店")});
    // The same number again renames its entry.
    book.put({QStringLiteral("0312345678"), QStringLiteral("山田商事")});
    QString error;
    ASSERT_TRUE(book.save(&error)) << error.toStdString();

    const QByteArray file = TesselaTest::readFile(QDir(dir.path()).filePath(QStringLiteral("phonebook.vcf")));
    EXPECT_TRUE(file.startsWith("BEGIN:VCARD\r\nVERSION:4.0\r\n"));
    EXPECT_TRUE(file.contains("TEL;VALUE=uri;TYPE=fax:tel:03-1234-5678\r\n"));
    EXPECT_EQ(QFile(QDir(dir.path()).filePath(QStringLiteral("phonebook.vcf"))).permissions() & 0x0066, 0);

    PhoneBook again(dir.path());
    ASSERT_TRUE(again.load(&error)) << error.toStdString();
    EXPECT_EQ(described(again.entries()),
              (QStringList{QStringLiteral("山田商事=03-1234-5678"), QStringLiteral("大阪支店=0611112222")}));
}

TEST(FaxMakingPhoneBook, ImportsWhatAddressBooksExport)
{
    // vCard 3.0 with folded lines, a fax number after a voice number, a card without a number.
    const QByteArray vcard =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Suzuki\r\n  Taro\r\nTEL;TYPE=VOICE:090-1111-2222\r\n"
        "TEL;TYPE=WORK,FAX:03-5555-6666\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No number\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:佐藤\r\nitem1.TEL;VALUE=uri:tel:+81-3-1234\r\nEND:VCARD\r\n";
    EXPECT_EQ(described(PhoneBook::fromVCard(vcard)),
              (QStringList{QStringLiteral("Suzuki Taro=03-5555-6666"), QStringLiteral("佐藤=+81-3-1234")}));
    const QByteArray csv = "\xEF\xBB\xBF名前,電話番号,FAX番号\r\n\"田中, 花子\",0311112222,03-3333-4444\r\n"
                           "高橋,0422223333,\r\n,,\r\n";
    EXPECT_EQ(described(PhoneBook::fromCsv(csv)), (QStringList{QStringLiteral("田中, 花子=03-3333-4444")}));
    EXPECT_TRUE(PhoneBook::fromCsv("a,b\r\n1,2\r\n").isEmpty());
}

TEST(FaxMakingPhoneBook, ImportsLinesEndedByAReturnAloneAndNoNumberWithoutDigits)
{
    // Older Mac exports end their lines with a return alone; a return is never kept inside a name.
    EXPECT_EQ(described(PhoneBook::fromCsv("名前,FAX\r田中,03-1111-2222\r佐藤,0422223333\r")),
              (QStringList{QStringLiteral("田中=03-1111-2222"), QStringLiteral("佐藤=0422223333")}));
    EXPECT_EQ(
        described(PhoneBook::fromVCard("BEGIN:VCARD\rVERSION:3.0\rFN:Mac\r Card\rTEL;TYPE=FAX:06-1234\rEND:VCARD\r")),
        (QStringList{QStringLiteral("MacCard=06-1234")}));
    // What is left of a number without digits is none: the card or row is skipped.
    EXPECT_TRUE(PhoneBook::fromVCard("BEGIN:VCARD\r\nFN:Plus\r\nTEL:tel:+\r\nEND:VCARD\r\n").isEmpty());
    EXPECT_TRUE(PhoneBook::fromCsv("name,fax\r\nDash,- -\r\n").isEmpty());
    EXPECT_EQ(described(PhoneBook::fromCsv("name,fax\nOdd,+-81--3-\n")), QStringList{QStringLiteral("Odd=+81-3")});
}

TEST(FaxMakingPhoneBook, AFileThatIsNoOwnPhoneBookIsNotRead)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("phonebook.vcf"));
    ASSERT_TRUE(TesselaTest::writeFile(path, QByteArray(PhoneBook::MaxFileBytes + 1, 'x')));
    PhoneBook book(dir.path());
    QString error;
    EXPECT_FALSE(book.load(&error));
    EXPECT_FALSE(error.isEmpty());
    // Nothing replaces the file but a save.
    EXPECT_EQ(QFileInfo(path).size(), PhoneBook::MaxFileBytes + 1);
}

} // namespace
