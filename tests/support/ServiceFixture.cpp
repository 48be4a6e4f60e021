/*
 * Runs service client tests against one simulator that lives as long as the suite. Before each
 * test SetUp empties it, points the test's environment at it and adds the one account. A test that
 * needs a session calls login() first, which fills the client's ids that sessionBody() reads.
 */
#include "support/ServiceFixture.h"

#include "foundation/CommonFuncCls.h"

#include <utility>

namespace TesselaTest {

// Valid only between SetUpTestSuite and TearDownTestSuite; sim() dereferences it.
KestrelSim* ServiceFixture::s_sim = nullptr;

ServiceFixture::ServiceFixture(QString tel, QString password) : m_tel(std::move(tel)), m_password(std::move(password))
{
}

void ServiceFixture::SetUpTestSuite()
{
    s_sim = new KestrelSim();
}

void ServiceFixture::TearDownTestSuite()
{
    delete s_sim;
    s_sim = nullptr;
}

void ServiceFixture::SetUp()
{
    ASSERT_TRUE(sim().isRunning()) << sim().errorText().toStdString();
    ASSERT_TRUE(sim().reset());
    sim().applyTo(env);
    ASSERT_TRUE(sim().addAccount(m_tel, m_password));
}

KestrelSim& ServiceFixture::sim()
{
    return *s_sim;
}

void ServiceFixture::login()
{
    // A failed ASSERT leaves only this method, so the calling test continues unless it checks for
    // the failure itself.
    bool accepted = false;
    ASSERT_TRUE(client->Login(m_tel.toLatin1(), m_password.toLatin1(), {}, nullptr, accepted));
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(client->bLogin);
    ASSERT_TRUE(sim().clearReceived());
}

QByteArray ServiceFixture::sessionBody() const
{
    return "login_id=" + client->szLogin_id + "&session_id=" + client->szSession_id +
           "&ks_telnumber=" + m_tel.toLatin1() + "&expired=60";
}

QString ServiceFixture::logText()
{
    // The date in the name is the manual clock's default start, so this finds the log while the
    // clock stays on that day.
    return QString::fromUtf8(readFile(KestrelApp::CommonFuncCls::LogFolder() + QStringLiteral("/TsLog_20261201.txt")));
}

} // namespace TesselaTest
