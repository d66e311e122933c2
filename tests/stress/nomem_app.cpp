// The program with one seam: from the moment the press has been armed, memory requests of the workers
// are refused, as when no memory is left:
//   nomem_app [first]   only the first request a worker makes
//   nomem_app every     every request of every worker, for good
// A worker's thread counts from the moment it starts its work; what the thread's start-up asks for
// (a sanitizer's runtime asks for some) is not the workers' and is left alone.
// Qt takes a string's memory with malloc, not with operator new, so the C allocation functions are the
// ones replaced here (operator new ends in malloc as well).
//
// Output, for the test that runs it:
//   PROBE <bytes>     what the result text of the expected sum asks for, measured on the UI thread
//   FAILED <bytes>    the first request that was refused
//   REFUSED <count>   how many requests were refused until the box came
//   BOX <title>|<text>|modal=<n>|icon=<w>x<h>   each message box, answered at once
//   NO FAILURE        every worker finished without the refusal hitting any of them (exit code 3)

#include "MessageBoxAnswer.h"
#include "SineIntervalCount.h"

#include "app/Startup.h"
#include "engine/BenchmarkSum.h"
#include "platform/controls/Application.h"
#include "platform/fatal/FatalError.h"
#include "platform/threads/Thread.h"
#include "ui/Main.h"

#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
// Under a sanitizer, its own allocator, which frees what these functions hand out.
void* __interceptor_malloc(std::size_t size) __attribute__((weak));
void* __interceptor_calloc(std::size_t count, std::size_t size) __attribute__((weak));
void* __interceptor_realloc(void* block, std::size_t size) __attribute__((weak));
void* __interceptor_memalign(std::size_t alignment, std::size_t size) __attribute__((weak));
int __interceptor_posix_memalign(void** block, std::size_t alignment, std::size_t size) __attribute__((weak));
void* __interceptor_aligned_alloc(std::size_t alignment, std::size_t size) __attribute__((weak));
}

namespace {

// Touched by malloc, which runs before a sanitizer has set itself up: plain flags, read and written
// with the compiler's atomic built-ins only, which stay inside the uninstrumented malloc below.
bool ProbeArmed = false;
std::size_t ProbedSize = 0;
bool FailureArmed = false;
bool RefuseEvery = false; // set before anything is armed
std::size_t FailedSize = 0;
std::size_t RefusedCount = 0;
thread_local bool InWorker = false; // static TLS of the program itself: reading it asks for nothing

std::size_t Load(const std::size_t& value)
{
    return __atomic_load_n(&value, __ATOMIC_SEQ_CST);
}

void Arm(bool& flag, bool on)
{
    __atomic_store_n(&flag, on, __ATOMIC_SEQ_CST);
}

void LaunchMarkedThread(void (*entry)(TThread*), TThread* thread)
{
    std::thread([entry, thread] {
        InWorker = true;
        entry(thread);
    }).detach();
}

void AnswerMessageBoxesWithCounts(QObject* parent)
{
    auto* timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (AnswerOpenMessageBox()) {
            std::printf("FAILED %zu\nREFUSED %zu\n", Load(FailedSize), Load(RefusedCount));
            std::fflush(stdout);
        }
        if (FinishedCount == 4) {
            std::printf("NO FAILURE\n");
            std::fflush(stdout);
            std::_Exit(3);
        }
    });
    timer->start(10);
}

} // namespace

#define UNINSTRUMENTED __attribute__((no_sanitize("address", "thread", "undefined")))

namespace {

UNINSTRUMENTED void ProbeOnUiThread(std::size_t size)
{
    if (__atomic_load_n(&ProbeArmed, __ATOMIC_RELAXED) && gettid() == getpid()
        && __atomic_exchange_n(&ProbeArmed, false, __ATOMIC_SEQ_CST))
        __atomic_store_n(&ProbedSize, size, __ATOMIC_SEQ_CST);
}

// True when this request is to be refused; errno is then set as a refusing allocator sets it.
UNINSTRUMENTED bool Refused(std::size_t size)
{
    if (!__atomic_load_n(&FailureArmed, __ATOMIC_RELAXED) || !InWorker)
        return false;
    if (!__atomic_load_n(&RefuseEvery, __ATOMIC_RELAXED) && !__atomic_exchange_n(&FailureArmed, false, __ATOMIC_SEQ_CST))
        return false; // another worker took the one refusal
    if (__atomic_fetch_add(&RefusedCount, 1, __ATOMIC_SEQ_CST) == 0)
        __atomic_store_n(&FailedSize, size, __ATOMIC_SEQ_CST);
    errno = ENOMEM;
    return true;
}

} // namespace

extern "C" UNINSTRUMENTED void* malloc(std::size_t size)
{
    ProbeOnUiThread(size);
    if (Refused(size))
        return nullptr;
    return __interceptor_malloc ? __interceptor_malloc(size) : __libc_malloc(size);
}

extern "C" UNINSTRUMENTED void* calloc(std::size_t count, std::size_t size)
{
    if (Refused(count * size))
        return nullptr;
    return __interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size);
}

// Growing a block may need a new one, so it is refused like a new request; shrinking to nothing frees.
extern "C" UNINSTRUMENTED void* realloc(void* block, std::size_t size)
{
    if (size != 0 && Refused(size))
        return nullptr;
    return __interceptor_realloc ? __interceptor_realloc(block, size) : __libc_realloc(block, size);
}

extern "C" UNINSTRUMENTED void* memalign(std::size_t alignment, std::size_t size)
{
    if (Refused(size))
        return nullptr;
    return __interceptor_memalign ? __interceptor_memalign(alignment, size) : __libc_memalign(alignment, size);
}

extern "C" UNINSTRUMENTED void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    if (Refused(size))
        return nullptr;
    return __interceptor_aligned_alloc ? __interceptor_aligned_alloc(alignment, size) : __libc_memalign(alignment, size);
}

extern "C" UNINSTRUMENTED int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    if (Refused(size))
        return ENOMEM;
    if (__interceptor_posix_memalign)
        return __interceptor_posix_memalign(block, alignment, size);
    *block = __libc_memalign(alignment, size);
    return *block ? 0 : ENOMEM;
}

int main(int argc, char** argv)
{
    const bool every = argc > 1 && std::strcmp(argv[1], "every") == 0;
    if (!every && argc > 1 && std::strcmp(argv[1], "first") != 0) {
        std::fprintf(stderr, "unknown mode\n");
        return 2;
    }
    Arm(RefuseEvery, every);
    TThread::SetLauncher(&LaunchMarkedThread);
    const auto expected = static_cast<std::int32_t>(CountSineAboveHalf(BenchmarkSum::Steps).count);
    Arm(ProbeArmed, true);
    const QString probe = QString::number(expected);
    Arm(ProbeArmed, false);
    std::printf("PROBE %zu\n", Load(ProbedSize));
    std::fflush(stdout);

    StartupHooks hooks;
    hooks.afterForm = [](TApplication& application) {
        AnswerMessageBoxesWithCounts(&application);
        QTimer::singleShot(0, [] {
            MainForm->StartButton->click();
            // A worker asks for no memory before its loop or in it, so the first request a worker makes
            // from here on is its result text, after the loop, and every later one is made after that.
            Arm(FailureArmed, true);
        });
    };
    return StartProgram(argc, argv, hooks);
}
