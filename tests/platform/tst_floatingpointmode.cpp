/*
 * Checks the rounding, precision and trap settings that a thread computes with, in both the x87
 * and the SSE unit. Each row runs one scenario on a thread of its own, which copies its control
 * words into a local Mode, and the test compares that copy only after the thread was joined.
 * Workers must end up with the three error traps on and the UI mode with none, whatever was set
 * before. The test's own thread never changes its mode.
 */
#include "JoinableLaunch.h"
#include "ScriptedThread.h"

#include "platform/threads/FloatingPointMode.h"

#include <QTest>

#include <cfenv>
#include <thread>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#include <xmmintrin.h>
#else
#error "the floating-point mode checks read the x87 and SSE control words"
#endif

namespace {

constexpr int ErrorTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
constexpr unsigned AllMasks = 0x3f; // x87 order: invalid, denormal, zero divide, overflow, underflow, precision

struct Mode {
    // The -1 matches no expected value, so a body that never ran fails the comparison.
    int rounding = -1;
    int traps = -1; // as fegetexcept reports them
    unsigned x87Masks = 0;
    unsigned x87Precision = 0;
    unsigned x87Rounding = 0;
    unsigned sseMasks = 0; // same order as the x87 ones
    unsigned sseRounding = 0;
};

Mode CurrentMode()
{
    Mode mode;
    mode.rounding = std::fegetround();
    mode.traps = fegetexcept();
    fpu_control_t word;
    _FPU_GETCW(word);
    mode.x87Masks = word & AllMasks;
    mode.x87Precision = word & 0x300;
    mode.x87Rounding = word & 0xc00;
    const unsigned csr = _mm_getcsr();
    // The SSE mask bits sit at 7 to 12 in the same order as x87 bits 0 to 5, so the shift lets
    // both be compared with one value.
    mode.sseMasks = (csr >> 7) & AllMasks;
    mode.sseRounding = csr & 0x6000;
    return mode;
}

// A mode as far from the expected one as a thread can survive in: nothing here may underflow.
void SetStrangeMode(int traps)
{
    std::fesetround(FE_TOWARDZERO);
    fpu_control_t word;
    _FPU_GETCW(word);
    word = fpu_control_t((word & ~0x300) | _FPU_SINGLE);
    _FPU_SETCW(word);
    // feenableexcept only adds traps, so the old ones are cleared first to leave exactly the
    // requested set.
    fedisableexcept(FE_ALL_EXCEPT);
    feenableexcept(traps);
}

enum class Scenario { WorkerFromDefault, WorkerFromStrange, UiFromStrange };

} // namespace

class TestFloatingPointMode : public QObject {
    Q_OBJECT

private slots:
    void modeOfAThread_data();
    void modeOfAThread();
};

void TestFloatingPointMode::modeOfAThread_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<int>("traps");

    QTest::newRow("worker, created in the default mode") << int(Scenario::WorkerFromDefault) << ErrorTraps;
    QTest::newRow("worker, created in a strange mode") << int(Scenario::WorkerFromStrange) << ErrorTraps;
    QTest::newRow("UI thread mode, set over a strange one") << int(Scenario::UiFromStrange) << 0;
}

void TestFloatingPointMode::modeOfAThread()
{
    QFETCH(int, scenario);
    QFETCH(int, traps);

    Mode mode;
    {
        JoinableLaunch launch;
        auto readInWorker = [&mode](TScriptedThread&) { mode = CurrentMode(); };
        switch (Scenario(scenario)) {
        case Scenario::WorkerFromDefault:
            TScriptedThread::Prepare(readInWorker);
            QVERIFY(TThread::Create<TScriptedThread>());
            break;
        case Scenario::WorkerFromStrange:
            // A new thread starts with the mode of the thread that made it; the worker must not keep it.
            launch.OnStart([](TThread*) { SetStrangeMode(FE_UNDERFLOW); });
            TScriptedThread::Prepare(readInWorker);
            QVERIFY(TThread::Create<TScriptedThread>());
            break;
        case Scenario::UiFromStrange:
            // A plain thread stands in for the UI thread, so the strange mode dies with it; the
            // join makes mode ready to read.
            std::thread([&] {
                SetStrangeMode(ErrorTraps | FE_UNDERFLOW);
                SetUiThreadFloatingPointMode();
                mode = CurrentMode();
            }).join();
            break;
        }
        QVERIFY(launch.JoinAll());
    }

    // A set mask bit means no trap. ErrorTraps is 0x0d, which leaves 0x32: denormal, underflow and
    // precision stay masked. With no traps all six bits stay set, 0x3f.
    const unsigned masks = AllMasks & ~unsigned(traps);
    QCOMPARE(mode.rounding, FE_TONEAREST);
    QCOMPARE(mode.traps, traps);
    QCOMPARE(mode.x87Masks, masks);
    QCOMPARE(mode.x87Precision, unsigned(_FPU_EXTENDED));
    QCOMPARE(mode.x87Rounding, unsigned(_FPU_RC_NEAREST));
    QCOMPARE(mode.sseMasks, masks);
    QCOMPARE(mode.sseRounding, 0u);
}

QTEST_GUILESS_MAIN(TestFloatingPointMode)
#include "tst_floatingpointmode.moc"
