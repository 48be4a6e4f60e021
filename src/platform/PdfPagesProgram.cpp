/*
 * Runs the drawing program as a child process and talks to it over two pipes, one for requests and
 * one for answers. After a successful start, send writes requests, while readLine and readInto
 * take answers from one shared buffer, so text lines and raw bytes can follow each other in the
 * same stream. Reads wait in poll against the caller's deadline and report lateness apart from the
 * end of the stream. Killing the child closes its end of the pipe, which wakes a waiting reader;
 * end also reaps it and resets the state.
 */
#include "platform/PdfPagesProgram.h"

#include "platform/ProgramModule.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace KestrelApp::Platform {

// Expects no run in progress: the members are overwritten without ending an earlier child. They
// are set only on success, so a failed start leaves them as they were.
bool PdfPagesProgram::start(int pdf, QString& error, const QStringList& arguments)
{
    int input[2];
    int output[2];
    // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold a writer
    // to its own input and not see it end. The copies made by dup2 below lose the flag.
    if (pipe2(input, O_CLOEXEC) != 0) {
        error = QStringLiteral("PDFを描く準備ができません");
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        error = QStringLiteral("PDFを描く準備ができません");
        return false;
    }
    const QByteArray program =
        QFile::encodeName(ProgramModule::folder() + QLatin1Char('/') + QLatin1String(PdfPagesProgram::Name));
    // argv holds bare pointers into these arrays, so they must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(argument.toUtf8());
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child finds requests on 0, answers on 1 and the PDF on 3. The PDF descriptor shares its
    // file offset with the caller's.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pdf, 3);
    pid_t pid = 0;
    // The error number is the return value; errno is not used for it.
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept output[1], the answer pipe would still have a writer after the child's
    // death and reads would not see its end.
    close(input[0]);
    close(output[1]);
    if (spawned != 0) {
        close(input[1]);
        close(output[0]);
        error =
            QStringLiteral("PDFを描くプログラムを起動できません（%1）").arg(QString::fromLocal8Bit(strerror(spawned)));
        return false;
    }
    m_pid = pid;
    m_in = input[1];
    m_out = output[0];
    return true;
}

bool PdfPagesProgram::send(const QByteArray& line)
{
    // A program that has ended (a page it could not survive) leaves a pipe without reader, and a write to it would
    // end this process with SIGPIPE: the signal is held back for this thread while writing, and one raised by the
    // write is taken back before it is let through.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // A SIGPIPE already pending came from elsewhere and must not be swallowed by the clean-up
    // below.
    const bool wasPending = [&] {
        sigset_t pending;
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }();
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    qsizetype done = 0;
    bool broken = false;
    while (done < line.size()) {
        const ssize_t n = write(m_in, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            broken = n < 0 && errno == EPIPE;
            break;
        }
        done += n;
    }
    if (broken && !wasPending) {
        // A zero timeout takes the pending signal without waiting for one.
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // False may mean that part of the line has already gone out.
    return done == line.size();
}

PdfPagesProgram::Read PdfPagesProgram::readLine(QByteArray& line, Clock::time_point deadline)
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            // With "ab\ncd" buffered, the line is "ab" and "cd" stays for the next readLine or
            // readInto.
            line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            return Read::Ok;
        }
        // A line is short; a program that writes on without one is not answering.
        if (m_buffer.size() > 4096)
            return Read::Ended;
        const Read more = fill(deadline);
        if (more != Read::Ok)
            return more;
    }
}

PdfPagesProgram::Read PdfPagesProgram::readInto(char* into, qsizetype count, Clock::time_point deadline)
{
    // An earlier fill may have taken the first of these bytes along with a line: for count 1000
    // and 300 buffered, 700 are left to read. After Late or Ended, the bytes already taken are not
    // put back.
    const qsizetype buffered = std::min(count, m_buffer.size());
    std::memcpy(into, m_buffer.constData(), size_t(buffered));
    m_buffer.remove(0, buffered);
    for (qsizetype done = buffered; done < count;) {
        const Read ready = wait(deadline);
        if (ready != Read::Ok)
            return ready;
        const ssize_t n = read(m_out, into + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Read::Ended;
        done += n;
    }
    return Read::Ok;
}

void PdfPagesProgram::end()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        // Waiting reaps the child so that no zombie remains; SIGKILL cannot be caught, so it does
        // not depend on the child's cooperation.
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
    }
    if (m_in >= 0)
        close(m_in);
    if (m_out >= 0)
        close(m_out);
    // Resetting these makes a second call harmless, as when the destructor follows an explicit
    // end, and gives a new run no stale bytes.
    m_in = m_out = -1;
    m_buffer.clear();
}

void PdfPagesProgram::interrupt()
{
    // Read once, so the value tested is the value signalled. Reaping and closing are left to end.
    const pid_t pid = m_pid;
    if (pid > 0)
        kill(pid, SIGKILL);
}

PdfPagesProgram::Read PdfPagesProgram::wait(Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Rounded down to whole milliseconds, and tested before polling: with the deadline passed
        // the answer is Late even if data is waiting.
        if (left <= 0)
            return Read::Late;
        pollfd fd{m_out, POLLIN, 0};
        // Waits in slices of at most a second, so 2500 ms left becomes about 1000, 1000 and 500. A
        // hang-up also counts as ready, and the read that follows reports the end.
        const int ready = poll(&fd, 1, int(std::min<long long>(left, 1000)));
        if (ready > 0)
            return Read::Ok;
    }
}

PdfPagesProgram::Read PdfPagesProgram::fill(Clock::time_point deadline)
{
    for (;;) {
        const Read ready = wait(deadline);
        if (ready != Read::Ok)
            return ready;
        char chunk[65536];
        // Takes whatever is there in one read, without trying to fill the chunk.
        const ssize_t n = read(m_out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Read::Ended;
        m_buffer.append(chunk, n);
        return Read::Ok;
    }
}

} // namespace KestrelApp::Platform
