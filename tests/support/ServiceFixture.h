#pragma once

#include "service/httpCovCls.h"
#include "support/KestrelSim.h"
#include "support/ManualClock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include <memory>

namespace TesselaTest {

// The ground the service client tests share: one kestrel-sim for the whole suite and, for each test, its own
// environment pointed at the freshly reset simulator with the one account, a manual clock, scripted message boxes
// and a new client.
//
//     class ServiceThing : public ServiceFixture
//     {
//     protected:
//         ServiceThing() : ServiceFixture(Tel, Password) {}
//     };
class ServiceFixture : public ::testing::Test
{
protected:
    ServiceFixture(QString tel, QString password);

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static KestrelSim& sim();

    // Logs the client in and forgets what the simulator has received so far; the test fails when the service
    // does not accept the login.
    void login();
    // The session fields the client posts with every request after the login.
    QByteArray sessionBody() const;
    // The text of the log file of the manual clock's day.
    static QString logText();

    const QString m_tel;
    const QString m_password;
    ScopedTestEnv env;
    ManualClock clock;
    ScriptedMessageBox boxes;
    std::unique_ptr<KestrelApp::httpCovCls> client = std::make_unique<KestrelApp::httpCovCls>();

private:
    static KestrelSim* s_sim;
};

} // namespace TesselaTest
