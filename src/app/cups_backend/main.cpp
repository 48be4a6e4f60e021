// The backend of the fax printer "Tessela FAX". The scheduler runs it as root (mode 0700), so before it touches
// anything of the user's it becomes the user who printed, for good; then it keeps the job's PDF in that user's own
// folder (mode 0600 in 0700) and tells the user's running Tessela, which shows it in its send window. A job whose user
// has no session here, or that came from another machine, ends with the reason the print dialog shows.
#include "platform/FaxRequests.h"
#include "platform/OpenedFolder.h"
#include "platform/PrintJobs.h"

#include <QDateTime>
#include <QFile>

#include <cups/backend.h>
#include <cups/cups.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp::Platform;

namespace {

// The scheduler shows the last "ERROR:" line as the job's reason; the job is cancelled, the printer keeps going.
int refuse(const QString& why)
{
    std::fprintf(stderr, "ERROR: %s\n", why.toUtf8().constData());
    return CUPS_BACKEND_CANCEL;
}

void inform(const QString& what)
{
    std::fprintf(stderr, "INFO: %s\n", what.toUtf8().constData());
}

// Becomes the user for good: groups, group ids, then user ids, each checked, and no way back to root.
bool becomeUser(const passwd& user)
{
    if (::initgroups(user.pw_name, user.pw_gid) != 0 || ::setresgid(user.pw_gid, user.pw_gid, user.pw_gid) != 0 ||
        ::setresuid(user.pw_uid, user.pw_uid, user.pw_uid) != 0)
        return false;
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
    if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0)
        return false;
    if (ruid != user.pw_uid || euid != user.pw_uid || suid != user.pw_uid || rgid != user.pw_gid ||
        egid != user.pw_gid || sgid != user.pw_gid)
        return false;
    return ::setuid(0) != 0;
}

// The user's runtime folder, made by the login manager for a session and gone with the last one: the user's, a
// real folder and nobody else's.
QString sessionFolder(uid_t uid)
{
    const QByteArray path = "/run/user/" + QByteArray::number(uid);
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid ||
        (info.st_mode & 077) != 0)
        return {};
    return QFile::decodeName(path);
}

// Where the job was sent from, as the scheduler recorded it; empty when it cannot say. The scheduler shows a job's
// origin only to its owner and the administrators, so the request names the backend's user (root), or it is
// answered without it.
QString originOf(int job)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-originating-host-name");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString host;
    if (response) {
        if (ipp_attribute_t* attribute = ippFindAttribute(response, "job-originating-host-name", IPP_TAG_ZERO))
            host = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
        ippDelete(response);
    }
    return host;
}

bool isThisMachine(const QString& host)
{
    if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
        host == QLatin1String("[v1.::1]") || host.startsWith(QLatin1Char('/')))
        return true;
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 &&
           host.compare(QString::fromLocal8Bit(name), Qt::CaseInsensitive) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        // What lpinfo lists: the one device of this backend.
        std::printf("direct tessela \"Tessela FAX\" \"Tessela FAX\"\n");
        return CUPS_BACKEND_OK;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return CUPS_BACKEND_FAILED;
    }
    const int job = std::atoi(argv[1]);
    // The job's data, opened while the scheduler's rights still reach its spool; never through a link.
    int input = STDIN_FILENO;
    if (argc == 7) {
        input = ::open(argv[6], O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (input < 0)
            return refuse(QStringLiteral("印刷データを読めません"));
    }
    // A job whose origin is not known may have come from anywhere.
    const QString origin = originOf(job);
    if (origin.isEmpty())
        return refuse(QStringLiteral("印刷元のコンピューターを確かめられないため、Tessela FAXは受け付けません"));
    if (!isThisMachine(origin))
        return refuse(QStringLiteral("Tessela FAXは他のコンピューター（%1）からの印刷を受け付けません").arg(origin));
    const passwd* found = ::getpwnam(argv[2]);
    if (!found)
        return refuse(
            QStringLiteral("ユーザー %1 はこのコンピューターにいません").arg(QString::fromLocal8Bit(argv[2])));
    // Copied: the next look-up may overwrite the library's record.
    passwd user = *found;
    const QByteArray name(user.pw_name), home(user.pw_dir);
    user.pw_name = const_cast<char*>(name.constData());
    user.pw_dir = const_cast<char*>(home.constData());
    if (user.pw_uid == 0)
        return refuse(QStringLiteral("管理者（root）の印刷はTessela FAXでは受け付けません"));
    if (::geteuid() == 0 ? !becomeUser(user) : ::geteuid() != user.pw_uid)
        return refuse(QStringLiteral("ユーザー %1 の権限に切り替えられません").arg(QString::fromLocal8Bit(name)));
    ::umask(077);

    const QString session = sessionFolder(user.pw_uid);
    if (session.isEmpty())
        return refuse(
            QStringLiteral("%1 さんはこのコンピューターにログインしていません。ログインしてから印刷して下さい")
                .arg(QString::fromLocal8Bit(name)));

    // Only a PDF, as print dialogs make for this printer.
    QByteArray head(64 * 1024, Qt::Uninitialized);
    qint64 got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(input, head.data() + got, static_cast<size_t>(head.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    head.truncate(got);
    if (!head.startsWith("%PDF-"))
        return refuse(QStringLiteral("Tessela FAXはPDFの印刷データだけを受け付けます"));

    QString error;
    const OpenedFolder folder = PrintJobs::openFolder(QFile::decodeName(home), &error);
    if (!folder.isOpen())
        return refuse(QStringLiteral("印刷を保存するフォルダを開けません（%1）").arg(error));
    // The title in the name too: the send window lists the document by it.
    const QString title = PrintJobs::titleForName(QString::fromUtf8(argv[3]));
    const QString base = PrintJobs::jobName(QDateTime::currentMSecsSinceEpoch(), job) +
                         (title.isEmpty() ? QString() : QStringLiteral(" ") + title);
    {
        NewFile title(folder, base + QStringLiteral(".title"));
        const QByteArray text = QByteArray(argv[3]).left(PrintJobs::MaxTitleBytes);
        if (!title.isOpen() || !title.write(text.constData(), text.size()) || !title.publish(0600, false))
            return refuse(QStringLiteral("印刷を保存できません（%1）").arg(title.error()));
    }
    NewFile pdf(folder, base + QStringLiteral(".pdf"));
    if (!pdf.isOpen() || !pdf.write(head.constData(), head.size()) || !pdf.copyFrom(input) ||
        !pdf.publish(0600, true)) {
        folder.removeFile(base + QStringLiteral(".title"), nullptr);
        return refuse(QStringLiteral("印刷を保存できません（%1）").arg(pdf.error()));
    }

    QJsonObject answer;
    if (askFaxRequest(faxRequestSocketPath(session), {{QStringLiteral("command"), QStringLiteral("print")}}, 10000,
                      answer, error) &&
        answer.value(QStringLiteral("ok")).toBool())
        inform(QStringLiteral("Tesselaに渡しました"));
    else
        inform(QStringLiteral("Tesselaが起動していないため、次にTesselaを起動したときに表示します"));
    return CUPS_BACKEND_OK;
}
