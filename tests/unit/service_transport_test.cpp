/*
 * Checks how service addresses are put together, which CA certificates a connection is given, and
 * what a failed request leaves behind. The tests change environment variables through
 * ScopedTestEnv and call the functions again, so they rely on the values being read at each call
 * and not kept from the first. The certificate tests follow one bundle from memory to a file named
 * after its contents. The transport tests need no server: they post to a loopback port that
 * refuses connections and look at the return code, the error text and the local file.
 */
#include "platform/Paths.h"
#include "service/ServiceHost.h"
#include "service/Transport.h"
#include "service/TransportOptions.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;

namespace {

// A loopback port nobody listens on.
quint16 closedPort()
{
    // The port is left at 0, so bind picks a free one and getsockname tells which. The socket
    // never listens and is closed before the number is returned, so a connection to that port is
    // refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

} // namespace

TEST(ServiceHost, BuildSettingUnlessTheEnvironmentNamesAnother)
{
    ScopedTestEnv env;
    env.set("TESSELA_SERVICE_HOST", QString());
    EXPECT_EQ(ServiceHost(), QByteArray(TESSELA_DEFAULT_SERVICE_HOST));
    env.set("TESSELA_SERVICE_HOST", QStringLiteral("127.0.0.1:8443"));
    // The value carries its own port; the /ts prefix is added by ServiceBase, and the scheme only
    // by ServiceUrl.
    EXPECT_EQ(ServiceBase(), QByteArray("127.0.0.1:8443/ts"));
    EXPECT_EQ(ServiceUrl("/login"), QByteArray("https://127.0.0.1:8443/ts/login"));
}

TEST(ServiceTrust, AnExtraCaIsAddedToTheSystemStoreNotInPlaceOfIt)
{
    ScopedTestEnv env;
    env.set("TESSELA_CA_FILE", QString());
    EXPECT_TRUE(TransportOptions::extraTrustBundle().isEmpty()) << "without an extra file libcurl's defaults apply";

    QFile systemFile(TransportOptions::systemCaFile());
    ASSERT_TRUE(systemFile.open(QIODevice::ReadOnly)) << "the system CA bundle must be readable";
    const QByteArray system = systemFile.readAll();
    ASSERT_FALSE(system.isEmpty());

    const QString extraPath = env.root() + QStringLiteral("/extra-ca.pem");
    const QByteArray extra = "-----BEGIN CERTIFICATE-----\nTEST\n-----END CERTIFICATE-----\n";
    ASSERT_TRUE(TesselaTest::writeFile(extraPath, extra));
    env.set("TESSELA_CA_FILE", extraPath);
    const QByteArray bundle = TransportOptions::extraTrustBundle();
    // Giving libcurl a CA file replaces its default one, so the system's certificates have to be
    // in the same bundle, first and unchanged, with the extra ones after them.
    EXPECT_TRUE(bundle.startsWith(system));
    EXPECT_TRUE(bundle.endsWith(extra));

    // Written once to the user's private runtime folder, so libcurl can keep the parsed store.
    const QString trustFile = TransportOptions::extraTrustFile();
    EXPECT_TRUE(trustFile.startsWith(env.runtimeDir() + QLatin1Char('/'))) << trustFile.toStdString();
    EXPECT_EQ(TesselaTest::readFile(trustFile), bundle);

    // A changed file is picked up.
    const QByteArray other = "-----BEGIN CERTIFICATE-----\nOTHER CONTENT\n-----END CERTIFICATE-----\n";
    ASSERT_TRUE(TesselaTest::writeFile(extraPath, other));
    EXPECT_TRUE(TransportOptions::extraTrustBundle().endsWith(other));
    // The file name comes from a digest of the bundle, so new contents give a new name and a store
    // parsed from the old file is not taken for the new one.
    EXPECT_NE(TransportOptions::extraTrustFile(), trustFile);
    EXPECT_TRUE(TesselaTest::readFile(TransportOptions::extraTrustFile()).endsWith(other));
}

TEST(ServiceTrust, OnDebianTheSystemsTrustIsItsHashedCaFolder)
{
    // ca-certificates keeps a link per certificate under its subject hash: a connection reads only what its chain
    // names, and no parsed bundle stays in memory.
    const QString folder = TransportOptions::systemCaFolder();
    ASSERT_FALSE(folder.isEmpty());
    // OpenSSL looks a certificate up by subject hash with a counter behind it, and .0 is the first
    // for each hash. QDir::Files also lists links as long as they lead to a file.
    const QStringList hashed = QDir(folder).entryList({QStringLiteral("*.0")}, QDir::Files);
    ASSERT_FALSE(hashed.isEmpty());
    EXPECT_TRUE(TesselaTest::readFile(folder + QLatin1Char('/') + hashed.first()).startsWith("-----BEGIN CERTIFICATE"));
}

TEST(ServiceTrust, ABundlePlantedInTheFallbackFolderIsNeverTrusted)
{
    ScopedTestEnv env;
    const QString extraPath = env.root() + QStringLiteral("/extra-ca.pem");
    ASSERT_TRUE(
        TesselaTest::writeFile(extraPath, "-----BEGIN CERTIFICATE-----\nPLANT TEST\n-----END CERTIFICATE-----\n"));
    env.set("TESSELA_CA_FILE", extraPath);
    const QByteArray bundle = TransportOptions::extraTrustBundle();
    ASSERT_FALSE(bundle.isEmpty());

    // No private session folder: the fallback under the cache folder, left open for a while, got a bundle of
    // somebody else's under the very name the program uses.
    if (Platform::isPrivateFolder(QStringLiteral("/run/user/") + QString::number(::getuid())))
        GTEST_SKIP() << "this machine has a login manager's runtime folder, which comes before the cache";
    const QString open = env.root() + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkpath(open));
    // Readable by others, so the folder does not count as private and the fallback under the cache
    // has to be used.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    env.set("XDG_RUNTIME_DIR", open);
    const QString fallback = env.root() + QStringLiteral("/cache/tessela-runtime-") + QSysInfo::machineHostName();
    ASSERT_TRUE(QDir().mkpath(fallback));
    ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0777), 0);
    // The name has to match the program's own exactly, or the foreign file would sit unnoticed
    // beside the right one and the test would prove nothing. The 16 hex digits are the first 8 of
    // the digest's 32 bytes.
    const QByteArray digest = QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex().left(16);
    const QString planted = fallback + QStringLiteral("/tessela-trust-%1.pem").arg(QLatin1String(digest));
    const QByteArray foreign = "-----BEGIN CERTIFICATE-----\nATTACKER CA\n-----END CERTIFICATE-----\n";
    ASSERT_TRUE(TesselaTest::writeFile(planted, foreign));

    const QString trustFile = TransportOptions::extraTrustFile();
    ASSERT_FALSE(trustFile.isEmpty());
    // An existing file under the right name is not enough; its bytes must be those of the bundle.
    EXPECT_EQ(TesselaTest::readFile(trustFile), bundle);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(trustFile).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "handing the fallback folders to another user needs root";
    // A fallback folder that is not this user's is not used at all: the bundle stays in memory.
    ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0777), 0);
    ASSERT_TRUE(TesselaTest::writeFile(planted, foreign));
    EXPECT_TRUE(TransportOptions::extraTrustFile().isEmpty());
    EXPECT_EQ(TransportOptions::extraTrustBundle(), bundle);
}

TEST(ServiceTransport, UnreachableServerFailsWithATextAndLeavesTheFileEmpty)
{
    ScopedTestEnv env;
    KestrelHttp& client = http();
    const QString local = env.root() + QStringLiteral("/download.tif");
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    client.Interrupt();
    client.ResetHeaders();
    client.ClearTransferData();
    client.SetLocalFile(file.handle());
    client.SetContentType("application/x-www-form-urlencoded");
    client.SetPostData("a=1", 3);
    const int code = client.Post("https://127.0.0.1:" + QByteArray::number(closedPort()) + "/ts/data");
    EXPECT_NE(code, 0);
    EXPECT_FALSE(client.GetLastError().isEmpty());
    EXPECT_FALSE(client.BodyInLocalFile());
    EXPECT_EQ(QFileInfo(local).size(), 0);

    // The next request does not inherit the local file.
    client.ResetHeaders();
    // SetLocalFile is not called again; ResetHeaders alone has to drop the descriptor of the first
    // request.
    EXPECT_NE(client.Post("https://127.0.0.1:" + QByteArray::number(closedPort()) + "/ts/new"), 0);
    EXPECT_FALSE(client.BodyInLocalFile());
    EXPECT_EQ(QFileInfo(local).size(), 0);
}

TEST(ServiceTransport, UploadOfAMissingFileFailsWithoutSending)
{
    ScopedTestEnv env;
    KestrelWebUpload& uploader = webupload();
    uploader.Reset();
    uploader.SetURL("https://127.0.0.1:" + QByteArray::number(closedPort()) + "/ts/send");
    uploader.AddFileVar("send_file", env.root() + QStringLiteral("/missing.tif"));
    uploader.AddFormVar("login_id", "1");
    EXPECT_NE(uploader.Upload(), 0);
    // The port is closed, so Upload would fail even with the file present. The file name in the
    // error text is what shows that the missing file stopped it and not the connection.
    EXPECT_TRUE(uploader.GetLastError().contains(QStringLiteral("missing.tif")));
}
