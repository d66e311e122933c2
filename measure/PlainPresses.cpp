/*
 * A starter thread launches batches of summing threads at set times, while atomic counters let
 * another thread poll for the end without joining. Join then collects the threads and hands back
 * the refusal text, if there is any.
 */
#include "PlainPresses.h"

#include "ThreadRefusal.h"
#include "engine/BenchmarkSum.h"
#include "platform/process/TerminationSignals.h"
#include "platform/threads/FloatingPointMode.h"
#include "platform/threads/ThreadPriority.h"

#include <cstdint>
#include <system_error>

namespace {

constexpr int ThreadsOfOnePress = 4;

} // namespace

PlainPresses::PlainPresses(int presses, std::chrono::milliseconds spacing)
    : starter_([this, presses, spacing] { StartPresses(presses, spacing); })
{
}

std::string PlainPresses::Join()
{
    // The starter goes first, since it appends to busy_ and writes refusal_; joinable lets the
    // destructor call this again.
    if (starter_.joinable())
        starter_.join();
    for (std::thread& thread : busy_)
        if (thread.joinable())
            thread.join();
    return refusal_;
}

void PlainPresses::StartPresses(int presses, std::chrono::milliseconds spacing)
{
    auto nextPress = std::chrono::steady_clock::now();
    try {
        for (int press = 0; press < presses && !TerminationSignals::Pending(); ++press) {
            for (int thread = 0; thread < ThreadsOfOnePress; ++thread) {
                busy_.emplace_back([this] {
                    SetWorkerThreadFloatingPointMode();
                    LowerWorkerThreadPriority();
                    GiveTheCoreBackToComputeLowered(); // as a worker does that computes at once
                    // A termination signal cuts the sum short, so that whoever waits for the load ends soon.
                    [[maybe_unused]] volatile const std::int32_t sum = BenchmarkSum::Compute(
                        [] { return TerminationSignals::Pending(); });
                    ++done_;
                });
                ++count_;
            }
            // Deadlines add up from the first, so time spent making threads delays no later press:
            // a 50 ms spacing aims at 0, 50, 100.
            nextPress += spacing;
            std::this_thread::sleep_until(nextPress);
        }
    } catch (const std::system_error& error) {
        // A refusal at the sixth thread of three presses reads "got 5 of 12".
        refusal_ = "got " + std::to_string(busy_.size()) + " of " + std::to_string(ThreadsOfOnePress * presses)
                   + " busy threads (" + DescribeThreadRefusal(error.code()) + ")";
    }
    // Set last, even after a refusal, because between presses done_ can already equal count_, as 4
    // and 4.
    started_ = true;
}
