// A burst of quick presses on the real window, arriving through the event queue from outside the UI
// thread as a person's clicks arrive from the display: the window keeps answering behind them, and in
// the end every worker has written the sum.

#include "ProcThreads.h"
#include "RunBound.h"
#include "TestMain.h"
#include "SineIntervalCount.h"
#include "TrackedLaunch.h"

#include "engine/BenchmarkSum.h"
#include "measure/LagProbe.h"
#include "measure/Machine.h"
#include "platform/controls/Application.h"
#include "ui/Main.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// As many presses as the workers can work off in about a minute, with their priority, on the processors
// this process may use as loaded now, within these: beside busy programs the workers get a small share, and
// a fixed thousand of them would take many minutes there.
constexpr int MostPresses = 250;
constexpr int FewestPresses = 25;
constexpr double BurstWorkMs = 60'000;

int PressesForTheMachine()
{
    const double pressMs = 4 * WorkerLoopMs() / AllowedCores();
    return std::clamp(int(BurstWorkMs / pressMs), FewestPresses, MostPresses);
}
// The window's promise is an answer within a frame or so; this allows for a slow, loaded machine.
// A UI thread left only a fair share among hundreds of computing workers misses it by far.
constexpr double LagBoundMs = 250;
constexpr auto Watched = std::chrono::milliseconds(2000);

} // namespace

class TestBurst : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RunBoundMs(0); } // the loop it is measured by runs now, alone

    void aBurstOfPressesKeepsTheWindowAnswering()
    {
        const int presses = PressesForTheMachine();
        qInfo("%d presses", presses);
        const QString sumText = QString::number(CountSineAboveHalf(BenchmarkSum::Steps).count);
        TMainForm form;
        MainForm = &form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TrackedLaunch launch;

        // How many threads compete for the processors, sampled from the moment every worker has been
        // started until the run is over: a thread just started runs until it reaches its turn, and on a
        // throttled machine many can wait for a processor at that point at once.
        std::atomic<bool> sampling{true};
        std::atomic<int> mostRunnable{0};
        std::atomic<int> samples{0};
        std::thread sampler([&] {
            while (sampling) {
                if (launch.Started() == 4 * presses && launch.Ended() < launch.Started()) {
                    mostRunnable = std::max(mostRunnable.load(), OwnThreadsInState('R'));
                    ++samples;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        // A failed check returns at once; the sampler is stopped and joined on every way out.
        const struct SamplerEnd {
            std::atomic<bool>& sampling;
            std::thread& sampler;
            ~SamplerEnd()
            {
                sampling = false;
                if (sampler.joinable())
                    sampler.join();
            }
        } samplerEnd{sampling, sampler};

        std::atomic<bool> allSent{false};
        std::thread presser([&] {
            for (int press = 0; press < presses; ++press) {
                QMetaObject::invokeMethod(form.StartButton, "click", Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            allSent = true;
        });
        const bool sent = QTest::qWaitFor([&] { return allSent.load(); }, RunBoundMs(presses));
        presser.join(); // it never waits for this thread
        QVERIFY(sent);

        LagProbe watch;
        watch.Start();
        QTest::qWait(int(Watched.count()));
        const std::vector<double> lags = watch.Stop();
        QVERIFY(!lags.empty());
        const double worst = *std::max_element(lags.begin(), lags.end());
        QVERIFY2(worst <= LagBoundMs, qPrintable(QStringLiteral("an event waited %1 ms behind %2 presses (%3 samples)")
                                                     .arg(worst)
                                                     .arg(presses)
                                                     .arg(lags.size())));

        const bool ended = launch.AwaitEnded();
        sampling = false;
        sampler.join();
        QVERIFY(ended);
        // The computing workers stay near the number of processors: the limit (never fewer than one
        // press's four), and at the end of the burst two more per processor, with room for this test's
        // own threads and for workers ending.
        QVERIFY(samples > 0);
        QVERIFY2(mostRunnable <= std::max(4, AllowedCores()) + 2 * AllowedCores() + 8,
                 qPrintable(QStringLiteral("%1 threads competed for the processors at once").arg(mostRunnable.load())));

        QCOMPARE(launch.Started(), 4 * presses);
        QCOMPARE(FinishedCount, 4 * presses);
        for (QLineEdit* box : form.ResultBoxes())
            QCOMPARE(box->text(), sumText);
        MainForm = nullptr;
    }
};

ZENTHORAL_TEST_MAIN(TestBurst)

#include "tst_burst.moc"
