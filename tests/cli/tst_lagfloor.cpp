// The machine's lag floor: the load it models really runs, on threads at the workers' priority, and the
// sleeper is woken throughout it, every wake-up taken once.

#include "measure/LagFloor.h"
#include "platform/threads/ThreadPriority.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The nice values of this process's threads other than the calling one, as /proc shows them now.
std::set<int> OtherThreadsNice()
{
    std::set<int> nice;
    const std::string self = std::to_string(gettid());
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return nice;
    while (const dirent* task = readdir(tasks)) {
        const std::string tid = task->d_name;
        if (tid == "." || tid == ".." || tid == self)
            continue;
        std::ifstream stat("/proc/self/task/" + tid + "/stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the name in parentheses: state is the 3rd, nice the 19th.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        for (int index = 3; index <= 19 && fields >> field; ++index)
            if (index == 19)
                nice.insert(std::stoi(field));
    }
    closedir(tasks);
    return nice;
}

} // namespace

class TestLagFloor : public QObject {
    Q_OBJECT

private slots:
    void idleSamplesForTheWholeTime()
    {
        const auto start = Clock::now();
        const LagFloor floor = LagFloor::Measure(0, std::chrono::milliseconds(10), std::chrono::milliseconds(200));
        const double tookMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        QVERIFY2(floor.failure.empty(), floor.failure.c_str());
        QVERIFY(tookMs >= 200);
        // One wake-up a millisecond at fixed times: a starved waker makes fewer, never more.
        QVERIFY(!floor.lags.empty());
        QVERIFY(floor.lags.size() <= std::size_t(tookMs) + 2);
        QVERIFY(*std::min_element(floor.lags.begin(), floor.lags.end()) >= 0);
    }

    void aLoadOutlastsAShortTimeAndRunsAtTheWorkersPriority()
    {
        // The busy threads are sampled while they compute, from a thread of this test.
        std::set<int> seen;
        std::atomic<bool> sampling{true};
        std::thread sampler([&] {
            while (sampling) {
                for (const int nice : OtherThreadsNice())
                    seen.insert(nice);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const auto start = Clock::now();
        // Two presses' eight sums take far longer than the millisecond asked for.
        const LagFloor floor = LagFloor::Measure(2, std::chrono::milliseconds(10), std::chrono::milliseconds(1));
        const auto took = Clock::now() - start;
        sampling = false;
        sampler.join();
        QVERIFY2(floor.failure.empty(), floor.failure.c_str());
        QVERIFY(took > std::chrono::milliseconds(10));
        QVERIFY(floor.lags.size() >= 5);
        const int workersNice = std::min(getpriority(PRIO_PROCESS, id_t(getpid())) + DefaultWorkerNiceIncrement, 19);
        QVERIFY2(seen.count(workersNice) == 1, "no busy thread ran at the workers' priority");
    }
};

QTEST_GUILESS_MAIN(TestLagFloor)
#include "tst_lagfloor.moc"
