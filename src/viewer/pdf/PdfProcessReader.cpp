/*
 * Draws PDF pages by exchanging short text lines with a separate drawing program. Starting it
 * yields a line with the page count; each request "page N" is answered by an error line or by a
 * header followed by raw pixel rows. Page reads run one at a time under a mutex and start the
 * program again if an earlier read ended it. Cancelling takes no lock, so it can act while a page
 * is being read.
 */
#include "viewer/pdf/PdfProcessReader.h"

#include "platform/PdfPagesProgram.h"
#include "platform/print/FaxPageLimits.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace KestrelApp::Viewer {

namespace {

using Clock = Platform::PdfPagesProgram::Clock;
using Drawer = Platform::PdfPagesProgram;

class ProcessPageSource final : public FaxPageSource
{
public:
    bool open(const QString& path, QString& error)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("ファイルを開けません");
            return false;
        }
        if (!startDrawer(error))
            return false;
        return m_count > 0 || (error = QStringLiteral("ページがありません"), false);
    }

    int pageCount() const override { return m_count; }
    QString errorString() const override { return m_error; }

    bool readPage(int index, Platform::FaxPage& page) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_error.clear();
        if (index < 0 || index >= m_count)
            return fail(QStringLiteral("ページがありません"));
        // Only a drawn page resets this count, so once the limit is reached every later call is
        // refused, even for pages drawn before.
        if (m_lateInARow >= PdfProcessReader::MaxLatePages)
            return fail(QStringLiteral("時間内に描けないページが続いたため描きません"));
        QString error;
        if (!m_drawer.running() && !startDrawer(error))
            return fail(error);
        // One deadline covers the header and all rows; it is set after any restart, which has its
        // own time limit.
        const auto deadline = Clock::now() + std::chrono::milliseconds(PdfProcessReader::PageTimeLimitMs);
        QByteArray line;
        Drawer::Read read = m_drawer.send("page " + QByteArray::number(index) + '\n')
                                ? m_drawer.readLine(line, deadline)
                                : Drawer::Read::Ended;
        // An error line is a whole answer with no rows after it, so the program keeps running and
        // the late count stays as it is.
        if (read == Drawer::Read::Ok && line.startsWith("error ")) {
            return fail(QString::fromUtf8(line.mid(6)));
        }
        int width = 0;
        int height = 0;
        QImage::Format form = QImage::Format_Invalid;
        double xDpi = 0;
        double yDpi = 0;
        if (read == Drawer::Read::Ok) {
            // For example, "page 1632 2156 204 196 mono" is 8 by 11 inches. A number that does not
            // parse becomes 0 and is refused below.
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 6 && fields[0] == "page") {
                width = fields[1].toInt();
                height = fields[2].toInt();
                xDpi = fields[3].toDouble();
                yDpi = fields[4].toDouble();
                form = fields[5] == "mono"   ? QImage::Format_Mono
                       : fields[5] == "grey" ? QImage::Format_Grayscale8
                       : fields[5] == "rgb"  ? QImage::Format_RGB888
                                             : QImage::Format_Invalid;
            }
            // The -1 marks unusable sizes, so the test below stops before it divides by a zero
            // xDpi.
            const double inches = width > 0 && xDpi > 0 && yDpi > 0 ? height / yDpi : -1;
            // The program is trusted no further than the page budget.
            if (width <= 0 || height <= 0 || !(inches > 0) ||
                width / xDpi > Platform::FaxPageLimits::MaxPageWidthInches ||
                inches > Platform::FaxPageLimits::MaxPageLengthInches || form == QImage::Format_Invalid ||
                (form == QImage::Format_Mono
                     ? quint64((width + 31) / 32 * 4) * quint64(height) > Platform::FaxPageLimits::MaxBilevelBytes
                     : quint64(width) * quint64(height) * 4 > Platform::FaxPageLimits::MaxColourBytes))
                read = Drawer::Read::Ended;
        }
        QImage image;
        if (read == Drawer::Read::Ok) {
            // Rows arrive without padding while QImage pads each line to four bytes: a grey row
            // 1630 dots wide is 1630 bytes here but 1632 in the image. Hence each row is read into
            // its own scan line.
            const qsizetype rowBytes = form == QImage::Format_Mono     ? (width + 7) / 8
                                       : form == QImage::Format_RGB888 ? qsizetype(width) * 3
                                                                       : qsizetype(width);
            image = QImage(width, height, form);
            if (image.isNull())
                return fail(QStringLiteral("画像のためのメモリが足りません"));
            if (form == QImage::Format_Mono)
                image.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
            // Row by row into the image: the page is never held twice.
            for (int y = 0; y < height && read == Drawer::Read::Ok; ++y)
                read = m_drawer.readInto(reinterpret_cast<char*>(image.scanLine(y)), rowBytes, deadline);
        }
        if (read == Drawer::Read::Late) {
            ++m_lateInARow;
            m_drawer.end();
            return fail(
                QStringLiteral("%1秒以内に描けなかったため表示しません").arg(PdfProcessReader::PageTimeLimitMs / 1000));
        }
        // Ended also stands for a failed send or a refused header. Rows still unread would be
        // taken for the next page's answer, so the program is ended.
        if (read != Drawer::Read::Ok) {
            m_drawer.end();
            return fail(m_interrupted ? QStringLiteral("描画を取りやめました") : QStringLiteral("ページを描けません"));
        }
        // The caller's page is written only from here on, so a failed read leaves it untouched.
        m_lateInARow = 0;
        page.image = std::move(image);
        page.xDpi = xDpi;
        page.yDpi = yDpi;
        return true;
    }

    // Locking the mutex here would wait for the very page to be cut short. The flag is never
    // cleared, so the program is not started again for this source.
    void abandon() override
    {
        m_interrupted = true;
        m_drawer.interrupt();
    }

private:
    bool fail(const QString& error)
    {
        m_error = error;
        return false;
    }

    bool startDrawer(QString& error)
    {
        if (m_interrupted) {
            error = QStringLiteral("描画を取りやめました");
            return false;
        }
        if (!m_drawer.start(m_file.handle(), error))
            return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(PdfProcessReader::OpenTimeLimitMs);
        QByteArray line;
        const Drawer::Read read = m_drawer.readLine(line, deadline);
        if (read == Drawer::Read::Ok && line.startsWith("count ")) {
            bool number = false;
            const int count = line.mid(6).toInt(&number);
            // A restarted program must report the first count again, since pages are asked for by
            // index: 3 and then 2 is refused.
            if (number && count > 0 && (m_count == 0 || count == m_count)) {
                m_count = count;
                return true;
            }
        }
        m_drawer.end();
        if (read == Drawer::Read::Ok && line.startsWith("error "))
            error = QString::fromUtf8(line.mid(6));
        else if (read == Drawer::Read::Late)
            error = QStringLiteral("%1秒以内に開けませんでした").arg(PdfProcessReader::OpenTimeLimitMs / 1000);
        else
            error = QStringLiteral("PDFとして開けません");
        return false;
    }

    // Kept open as long as the source lives, because every restart hands over its handle again.
    QFile m_file;
    Drawer m_drawer;
    std::mutex m_mutex;
    std::atomic<bool> m_interrupted{false};
    int m_count = 0;
    int m_lateInARow = 0;
    QString m_error;
};

} // namespace

std::unique_ptr<FaxPageSource> PdfProcessReader::open(const QString& path, QString& error)
{
    auto source = std::make_unique<ProcessPageSource>();
    if (!source->open(path, error))
        return nullptr;
    error.clear();
    return source;
}

} // namespace KestrelApp::Viewer
