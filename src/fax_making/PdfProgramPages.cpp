/*
 * Draws PDF pages by talking to a separate program: a line of text asks for a page, and a header
 * line followed by raw one-bit rows comes back. openPdfPages() opens the file and starts the
 * program, which first reports its page count; faxPage() then asks for one page at a time. A
 * program that is late or answers out of form is ended, and the next faxPage() starts it again on
 * the same open file. abandon() stops all of this from another thread, for good.
 */
#include "fax_making/PdfProgramPages.h"

#include "platform/PdfPagesProgram.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <atomic>
#include <cmath>
#include <mutex>

namespace KestrelApp::FaxMaking {

namespace {

using Program = Platform::PdfPagesProgram;
using Clock = Program::Clock;

// Both parts go into one arg() call, so a "%1" inside a file name or a reason is left as it
// stands.
QString named(const QString& path, const QString& what)
{
    return QStringLiteral("%1：%2").arg(what, QFileInfo(path).fileName());
}

class PdfProgramPages final : public DocumentPages
{
public:
    PdfProgramPages(const QString& path, bool photo) : m_path(path), m_photo(photo) {}

    bool open(QString& error)
    {
        // The file stays open as long as this object, because every restart of the program is
        // given its handle again.
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::ReadOnly)) {
            error = named(m_path, QStringLiteral("ファイルを読めません"));
            return false;
        }
        QString reason;
        if (!start(reason)) {
            error = named(m_path, reason);
            return false;
        }
        return true;
    }

    int pageCount() const override { return m_count; }
    QString errorString() const override { return m_error; }

    // The fax page in greys, as it will be sent.
    QImage page(int index, double yDpi) override
    {
        const QImage fax = faxPage(index, yDpi, m_photo);
        return fax.isNull() ? QImage() : fax.convertToFormat(QImage::Format_Grayscale8);
    }

    // The last argument is not used: text or photo was settled when the object was made, and
    // start() passes it to the program.
    QImage faxPage(int index, double yDpi, bool) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_error.clear();
        if (index < 0 || index >= m_count)
            return fail(QStringLiteral("ページがありません"));
        QString reason;
        if (!m_program.running() && !start(reason))
            return fail(reason);
        // One deadline covers both the header line and the rows. A restart just before it has its
        // own limit for opening.
        const auto deadline = Clock::now() + std::chrono::milliseconds(Program::PageTimeLimitMs);
        QByteArray line;
        Program::Read read =
            m_program.send("page " + QByteArray::number(index) + ' ' + QByteArray::number(yDpi, 'g', 10) + '\n')
                ? m_program.readLine(line, deadline)
                : Program::Read::Ended;
        if (read == Program::Read::Ok && line.startsWith("error "))
            return fail(QString::fromUtf8(line.mid(6)));
        int width = 0;
        int height = 0;
        if (read == Program::Read::Ok) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 6 && fields[0] == "page" && fields[5] == "mono" && fields[4].toDouble() == yDpi) {
                width = fields[1].toInt();
                height = fields[2].toInt();
            }
            // The program is trusted no further than the fax line and the longest fax paper.
            if (width != PageWidth || height <= 0 || height > int(std::ceil(PageFit::MaxLengthInches * yDpi)) + 1)
                read = Program::Read::Ended;
        }
        QImage fax;
        if (read == Program::Read::Ok) {
            fax = QImage(width, height, QImage::Format_Mono);
            if (fax.isNull())
                return fail(QStringLiteral("画像のためのメモリが足りません"));
            fax.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
            // The rows straight into the page, in one read where the page's rows lie one after the other.
            const qsizetype rowBytes = (width + 7) / 8;
            // QImage pads each row to a multiple of four bytes, while the program sends rows
            // unpadded. A width of 1728 gives 216 bytes both ways and one read does; 1730 would
            // give 217 against 220, and reading in one piece would shift every row after the
            // first.
            if (fax.bytesPerLine() == rowBytes) {
                read = m_program.readInto(reinterpret_cast<char*>(fax.bits()), rowBytes * height, deadline);
            } else {
                for (int y = 0; y < height && read == Program::Read::Ok; ++y)
                    read = m_program.readInto(reinterpret_cast<char*>(fax.scanLine(y)), rowBytes, deadline);
            }
        }
        if (read == Program::Read::Late) {
            // The program is ended because its late answer would otherwise be taken for the answer
            // to the next page asked for.
            m_program.end();
            return fail(QStringLiteral("%1秒以内に描けませんでした").arg(Program::PageTimeLimitMs / 1000));
        }
        if (read != Program::Read::Ok) {
            m_program.end();
            return fail(m_abandoned ? QStringLiteral("作成を取りやめました") : QStringLiteral("ページを描けません"));
        }
        return fax;
    }

    void abandon() override
    {
        // The lock is not taken here, since faxPage() holds it while it waits for the program. The
        // flag is set before the interrupt, so that a faxPage() finding the program gone cannot
        // start it again.
        m_abandoned = true;
        m_program.interrupt();
    }

private:
    QImage fail(const QString& why)
    {
        m_error = why;
        return {};
    }

    // The program on the open file, with its count of pages (the same as before when it is started again).
    bool start(QString& reason)
    {
        if (m_abandoned) {
            reason = QStringLiteral("作成を取りやめました");
            return false;
        }
        if (!m_program.start(m_file.handle(), reason,
                             {QStringLiteral("--fax"), m_photo ? QStringLiteral("photo") : QStringLiteral("text")}))
            return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(Program::OpenTimeLimitMs);
        QByteArray line;
        const Program::Read read = m_program.readLine(line, deadline);
        if (read == Program::Read::Ok && line.startsWith("count ")) {
            bool number = false;
            const int count = line.mid(6).toInt(&number);
            // After a restart the count must equal the first one, as callers already go by that
            // number of pages.
            if (number && count > 0 && count <= PageFit::MaxPages && (m_count == 0 || count == m_count)) {
                m_count = count;
                return true;
            }
        }
        m_program.end();
        if (read == Program::Read::Ok && line.startsWith("error "))
            reason = QString::fromUtf8(line.mid(6));
        else if (read == Program::Read::Late)
            reason = QStringLiteral("%1秒以内に開けませんでした").arg(Program::OpenTimeLimitMs / 1000);
        else
            reason = QStringLiteral("PDFを読めません（壊れているか途中で切れています）");
        return false;
    }

    const QString m_path;
    const bool m_photo;
    QFile m_file;
    Program m_program;
    // Held through a whole faxPage() call: requests and answers share one program, and two at once
    // would mix their rows.
    std::mutex m_mutex;
    std::atomic<bool> m_abandoned{false};
    int m_count = 0;
    QString m_error;
};

} // namespace

std::unique_ptr<DocumentPages> openPdfPages(const QString& path, bool photo, QString& error)
{
    auto pages = std::make_unique<PdfProgramPages>(path, photo);
    if (!pages->open(error))
        return nullptr;
    error.clear();
    return pages;
}

} // namespace KestrelApp::FaxMaking
