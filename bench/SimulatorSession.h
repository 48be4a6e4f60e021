#pragma once

// What the benchmarks over the network share: a simulator with one account, a service client logged in to it in
// an environment of its own, made on first use (so a run that filters them out starts no simulator) and dropped
// before the application object goes away; and the main that prints the ratios of the run.

#include "RatioReporter.h"
#include "service/httpCovCls.h"
#include "support/KestrelSim.h"
#include "support/ManualClock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace TesselaBench {

struct SimulatorSession
{
    static inline const QString Tel = QStringLiteral("0312345678");
    static inline const QString Password = QStringLiteral("bench");

    TesselaTest::KestrelSim sim;
    TesselaTest::ScopedTestEnv env;
    TesselaTest::ManualClock clock;
    TesselaTest::ScriptedMessageBox boxes;
    std::unique_ptr<KestrelApp::httpCovCls> client = std::make_unique<KestrelApp::httpCovCls>();
    bool ready = false;
    QString problem;

    // The account exists afterwards unless the simulator did not start (then problem says why).
    bool start()
    {
        if (!sim.isRunning()) {
            problem = sim.errorText();
            return false;
        }
        sim.applyTo(env);
        sim.addAccount(Tel, Password);
        return true;
    }

    void logIn()
    {
        bool accepted = false;
        ready = client->Login(Tel.toLatin1(), Password.toLatin1(), {}, nullptr, accepted) && accepted;
        if (!ready)
            problem = QStringLiteral("login refused");
    }

    // The benchmark is skipped with the reason when the session could not be set up.
    bool usableFor(benchmark::State& state) const
    {
        if (!ready)
            state.SkipWithError(problem.toStdString().c_str());
        return ready;
    }
};

// The one session of type T of this run.
template <class T> std::unique_ptr<T>& sessionSlot()
{
    static std::unique_ptr<T> slot;
    return slot;
}

template <class T> T& session()
{
    std::unique_ptr<T>& slot = sessionSlot<T>();
    if (!slot)
        slot = std::make_unique<T>();
    return *slot;
}

// Runs the benchmarks named on the command line, prints the ratios, and drops the session of type T.
//
// Unless the command line says otherwise, each benchmark runs in `repetitions` parts, the parts of all of them
// shuffled together: a ratio then compares medians taken over the same stretch of time, instead of one benchmark's
// minute with the next one's, when the machine may be busier or calmer.
template <class T>
int runPrintingRatios(int argc, char** argv, std::vector<RatioReporter::Ratio> ratios, int repetitions = 1)
{
    QCoreApplication app(argc, argv);
    // Given first, so the same flags given on the command line come later and win.
    std::string repeated = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string shuffled = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments{argv[0]};
    if (repetitions > 1) {
        arguments.push_back(repeated.data());
        arguments.push_back(shuffled.data());
    }
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    sessionSlot<T>().reset();
    return 0;
}

} // namespace TesselaBench
