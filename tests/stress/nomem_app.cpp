// The program with one seam: the first memory request a worker thread makes after the press has been
// armed is refused, as when no memory is left. Qt takes a string's memory with malloc, not with
// operator new, so malloc is the function replaced here (operator new ends in it as well).
//
// Output, for the test that runs it:
//   PROBE <bytes>     what the result text of the expected sum asks for, measured on the UI thread
//   FAILED <bytes>    the request that was refused
//   BOX <title>|<text>|modal=<n>|icon=<w>x<h>   each message box, answered at once
//   NO FAILURE        every worker finished without the refusal hitting any of them (exit code 3)

#include "MessageBoxAnswer.h"
#include "SineIntervalCount.h"

#include "engine/BenchmarkSum.h"
#include "platform/Application.h"
#include "platform/FatalError.h"
#include "ui/Main.h"

#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

extern "C" void* __libc_malloc(std::size_t size);
// Under a sanitizer, its own allocator, which frees what this malloc hands out.
extern "C" void* __interceptor_malloc(std::size_t size) __attribute__((weak));

namespace {

// Touched by malloc, which runs before a sanitizer has set itself up: plain flags, read and written
// with the compiler's atomic built-ins only, which stay inside the uninstrumented malloc below.
bool ProbeArmed = false;
std::size_t ProbedSize = 0;
bool FailureArmed = false;
std::size_t FailedSize = 0;

std::size_t Load(const std::size_t& value)
{
    return __atomic_load_n(&value, __ATOMIC_SEQ_CST);
}

void Arm(bool& flag, bool on)
{
    __atomic_store_n(&flag, on, __ATOMIC_SEQ_CST);
}

void AnswerMessageBoxes(QObject* parent)
{
    auto* timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (AnswerOpenMessageBox()) {
            std::printf("FAILED %zu\n", Load(FailedSize));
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

extern "C" __attribute__((no_sanitize("address", "thread", "undefined"))) void* malloc(std::size_t size)
{
    if (__atomic_load_n(&ProbeArmed, __ATOMIC_RELAXED) && gettid() == getpid()
        && __atomic_exchange_n(&ProbeArmed, false, __ATOMIC_SEQ_CST)) {
        __atomic_store_n(&ProbedSize, size, __ATOMIC_SEQ_CST);
    } else if (__atomic_load_n(&FailureArmed, __ATOMIC_RELAXED) && gettid() != getpid()
               && __atomic_exchange_n(&FailureArmed, false, __ATOMIC_SEQ_CST)) {
        __atomic_store_n(&FailedSize, size, __ATOMIC_SEQ_CST);
        errno = ENOMEM;
        return nullptr;
    }
    return __interceptor_malloc ? __interceptor_malloc(size) : __libc_malloc(size);
}

int main(int argc, char** argv)
{
    const auto expected = static_cast<std::int32_t>(CountSineAboveHalf(BenchmarkSum::Steps).count);
    Arm(ProbeArmed, true);
    const QString probe = QString::number(expected);
    Arm(ProbeArmed, false);
    std::printf("PROBE %zu\n", Load(ProbedSize));
    std::fflush(stdout);

    std::unique_ptr<TApplication> Application;
    try {
        TApplication::PrepareEnvironment();
        Application = std::make_unique<TApplication>(argc, argv);
        Application->Initialize();
        Application->CreateForm(MainForm);
    } catch (...) {
        ReportUnhandledError(std::current_exception());
    }
    AnswerMessageBoxes(Application.get());
    QTimer::singleShot(0, [] {
        MainForm->StartButton->click();
        // A worker asks for no memory before its loop or in it, so the first request a worker makes
        // from here on is its result text, after the loop.
        Arm(FailureArmed, true);
    });
    return Application->Run();
}
