#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>

#include <sys/types.h>

namespace KestrelApp::Platform {

// One run of tessela-viewer-pdf-pages, the program beside the libraries that draws the pages of one PDF: the PDF
// library cannot be interrupted while it draws, and a small hostile file can keep it drawing for minutes or ask it
// for gigabytes, so it draws in a process of its own that is ended when a page is not ready in time. The program gets
// the PDF as an open descriptor, never its name; its requests and answers are lines on its standard input and output
// (see the program).
class PdfPagesProgram
{
public:
    using Clock = std::chrono::steady_clock;
    // The program's name beside the libraries.
    static constexpr const char* Name = "tessela-viewer-pdf-pages";
    // What the program may take to open a file and count its pages, and to draw one page.
    static constexpr int OpenTimeLimitMs = 10000;
    static constexpr int PageTimeLimitMs = 10000;

    PdfPagesProgram() = default;
    ~PdfPagesProgram() { end(); }
    PdfPagesProgram(const PdfPagesProgram&) = delete;
    PdfPagesProgram& operator=(const PdfPagesProgram&) = delete;

    // Starts the program on the open PDF `pdf` with the arguments given; false with the user's reason in `error`.
    bool start(int pdf, QString& error, const QStringList& arguments = {});
    bool running() const { return m_pid > 0; }
    bool send(const QByteArray& line);

    enum class Read { Ok, Late, Ended };
    // Reads up to the end of a line (without it) before the deadline.
    Read readLine(QByteArray& line, Clock::time_point deadline);
    // Exactly `count` bytes into `into`, before the deadline: what is buffered first, then straight from the pipe.
    Read readInto(char* into, qsizetype count, Clock::time_point deadline);
    // Ends the program (at once) and forgets its pipes.
    void end();
    // From any thread: ends a drawing in progress, whose wait then ends at once.
    void interrupt();

private:
    // Until the pipe has something to read (or has ended), or the deadline.
    Read wait(Clock::time_point deadline);
    Read fill(Clock::time_point deadline);

    std::atomic<pid_t> m_pid{0};
    int m_in = -1;
    int m_out = -1;
    QByteArray m_buffer;
};

} // namespace KestrelApp::Platform
