#include "FatalError.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <new>
#include <semaphore.h>
#include <sys/uio.h>
#include <time.h>
#include <typeinfo>
#include <unistd.h>
#include <utility>

namespace {

// Text built in a buffer the caller owns, cut where the buffer ends; nothing here asks for memory.
class FixedText {
public:
    FixedText(char* buffer, std::size_t capacity)
        : buffer_(buffer)
        , capacity_(capacity)
    {
        buffer_[0] = '\0';
    }

    FixedText& operator<<(const char* text)
    {
        while (*text && length_ + 1 < capacity_)
            buffer_[length_++] = *text++;
        buffer_[length_] = '\0';
        return *this;
    }

    // As the report wrote it before it had to do without memory: lower-case hexadecimal after "0x".
    FixedText& operator<<(const void* address)
    {
        char digits[2 * sizeof(std::uintptr_t) + 3];
        char* first = std::end(digits);
        *--first = '\0';
        auto value = reinterpret_cast<std::uintptr_t>(address);
        do
            *--first = "0123456789abcdef"[value & 0xf];
        while (value >>= 4);
        *--first = 'x';
        *--first = '0';
        return *this << static_cast<const char*>(first);
    }

    std::size_t Length() const { return length_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

constexpr std::size_t NameCapacity = 1024;
constexpr std::size_t LineCapacity = 2 * NameCapacity + 64;

std::size_t FormatLine(char* line, const char* kind, const char* module, const void* address)
{
    FixedText text(line, LineCapacity);
    text << "Exception " << kind << " in module " << module << " at " << address << ".";
    return text.Length();
}

bool NeedsFullStop(const char* message)
{
    const std::size_t length = std::strlen(message);
    return length > 0 && message[length - 1] != '.';
}

// Reads no more than the link, so it works when no memory is left.
void ReadModuleName(char* name)
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    FixedText text(name, NameCapacity);
    if (length <= 0) {
        text << "zenthoral";
        return;
    }
    path[length] = '\0';
    const char* const slash = std::strrchr(path, '/');
    text << (slash ? slash + 1 : path);
}

QString Demangled(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                        &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

// The one report of the process, in storage of its own. Only the thread that won the report writes it;
// the UI thread reads it for the box once ReportState says it is written.
enum ReportStage : int { NoReport, Writing, Written, NormalEnd };
std::atomic<int> ReportState{NoReport};
std::atomic<pid_t> EndingThread{0}; // the thread that ends the process: the reporter, the box's, or main's
char Module[NameCapacity];
char Kind[NameCapacity];
const char* Message = ""; // the error's own, alive while its thread waits in the report for good
const void* Address = nullptr;
char Line[LineCapacity];
std::size_t LineLength = 0;

// The UI thread's part. A worker asks for the box by writing one byte, which needs no memory, where a
// posted event would.
std::atomic<pid_t> UiThread{0};
std::atomic<bool> BoxesServed{false};
int BoxRequest[2] = {-1, -1};
sem_t BoxTaken;            // posted when the UI thread takes up a worker's report
int UiThreadRunTime = -1;  // the UI thread's schedstat, opened while memory can be had
QSocketNotifier* BoxRequests = nullptr; // UI thread only

[[noreturn]] void WaitForever()
{
    for (;;)
        ::pause();
}

void NameKind(const char* kind, const std::type_info* type)
{
    FixedText text(Kind, NameCapacity);
    if (kind) {
        text << kind;
    } else if (!type) {
        text << "unknown";
    } else if (*type == typeid(std::bad_alloc)) {
        text << "std::bad_alloc"; // when memory is out, demangling would find none
    } else {
        int status = 0;
        char* const readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        text << (status == 0 && readable ? readable : type->name()); // the mangled name when memory is out
        std::free(readable);
    }
}

void WriteToStandardError(iovec* parts, int count)
{
    while (count > 0) {
        const ssize_t written = ::writev(STDERR_FILENO, parts, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        auto left = static_cast<std::size_t>(written);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
}

void WriteReport()
{
    static const char newline[] = "\n";
    static const char fullStop[] = ".";
    iovec parts[] = {
        {Line, LineLength},
        {const_cast<char*>(newline), 1},
        {const_cast<char*>(Message), std::strlen(Message)},
        {const_cast<char*>(fullStop), NeedsFullStop(Message) ? 1u : 0u},
        {const_cast<char*>(newline), 1},
    };
    WriteToStandardError(parts, int(std::size(parts)));
}

[[noreturn]] void ExitOnCrash(int)
{
    ::_exit(1);
}

// Once a report has begun, a crash ends the process as the report would. The toolkit does not survive
// every allocation it cannot make, and the box is built when memory is out; standard error has the
// report by then.
void EndWithCodeOneOnCrash()
{
    struct sigaction action {};
    action.sa_handler = ExitOnCrash;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(signal, &action, nullptr);
}

// For the thread that builds the box: the crash handler runs even when that thread's own stack ran out.
void GiveCrashHandlerAStack()
{
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
}

// In the thread that ends the process, the UI thread. The box is left out when the toolkit cannot show
// it, or cannot find the memory.
void ShowBox()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    GiveCrashHandlerAStack();
    try {
        const QString text = UnhandledErrorText({QString::fromUtf8(Kind), QString::fromUtf8(Message)},
                                                QString::fromUtf8(Module), Address);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    } catch (...) {
    }
}

// In the UI thread, for a report another thread has begun.
[[noreturn]] void ShowReportBoxAndExit()
{
    EndingThread.store(gettid());
    ::sem_post(&BoxTaken);
    for (int state = ReportState.load(); state == Writing; state = ReportState.load())
        ReportState.wait(Writing);
    ShowBox();
    std::_Exit(1);
}

// Nanoseconds the UI thread has spent running; 0 when that cannot be read.
std::uint64_t UiThreadTimeRun()
{
    char text[64];
    const ssize_t length = ::pread(UiThreadRunTime, text, sizeof text - 1, 0);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    return std::strtoull(text, nullptr, 10);
}

// Whether the UI thread takes up the box a worker asked for. It may be slow to, with every processor
// busy with workers; but one that has not run at all for a while, with the request there to wake it,
// has stopped for good (the toolkit can hang when it gets no memory) and will never show the box.
bool UiThreadTakesUpTheBox()
{
    constexpr time_t patience = 5; // seconds; a thread with a wake-up due runs well within that, even
                                   // with thousands of workers on every processor
    for (std::uint64_t ran = UiThreadTimeRun();;) {
        timespec deadline{};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += patience;
        int waited;
        while ((waited = ::sem_clockwait(&BoxTaken, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
        }
        if (waited == 0)
            return true;
        const std::uint64_t now = UiThreadTimeRun();
        if (now == ran)
            return false;
        ran = now;
    }
}

[[noreturn]] void Report(const char* kind, const std::type_info* type, const char* message, const void* address)
{
    const pid_t self = gettid();
    int state = NoReport;
    if (!ReportState.compare_exchange_strong(state, Writing)) {
        if (EndingThread.load() != self)
            WaitForever(); // another thread is ending the process
        if (state != NormalEnd)
            std::_Exit(1); // this thread failed while ending the process for a report, most likely in its box
        ReportState.store(Writing); // the normal exit failed: this is the report
    }
    EndingThread.store(self);
    EndWithCodeOneOnCrash();
    NameKind(kind, type);
    if (!Module[0])
        ReadModuleName(Module);
    Message = message;
    Address = address;
    LineLength = FormatLine(Line, Kind, Module, Address);
    WriteReport();
    ReportState.store(Written);
    ReportState.notify_all();

    if (self == UiThread.load()) {
        ShowBox();
        std::_Exit(1);
    }
    const char request = 1;
    if (BoxesServed.load() && ::write(BoxRequest[1], &request, 1) == 1 && UiThreadTakesUpTheBox())
        WaitForever(); // the UI thread shows the box and ends the process
    std::_Exit(1);     // no UI thread to show it: standard error is all there is
}

// Runs at the program's normal exit. From here a report that begins waits until the process has ended;
// one that began before decides the exit code.
void EndNormally()
{
    int state = NoReport;
    if (ReportState.compare_exchange_strong(state, NormalEnd)) {
        EndingThread.store(gettid());
        return;
    }
    if (state == NormalEnd)
        return;
    for (; state == Writing; state = ReportState.load())
        ReportState.wait(Writing);
    std::_Exit(1);
}

[[noreturn]] void ReportTermination()
{
    if (abi::__cxa_current_exception_type())
        ReportUnhandledError();
    Report(nullptr, nullptr, "", __builtin_return_address(0));
}

} // namespace

ErrorDescription DescribeError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return {Demangled(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return {type ? Demangled(type->name()) : QStringLiteral("unknown"), QString()};
    }
}

QString WithFullStop(const QString& message)
{
    if (message.isEmpty() || message.endsWith(QLatin1Char('.')))
        return message;
    return message + QLatin1Char('.');
}

QString UnhandledErrorText(const ErrorDescription& error, const QString& module, const void* address)
{
    char line[LineCapacity];
    const std::size_t length = FormatLine(line, qUtf8Printable(error.kind), qUtf8Printable(module), address);
    return QString::fromUtf8(line, qsizetype(length)) + QLatin1Char('\n') + WithFullStop(error.message);
}

QString ModuleName()
{
    char name[NameCapacity];
    ReadModuleName(name);
    return QString::fromLocal8Bit(name);
}

void PrepareUnhandledErrorReport()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    ReadModuleName(Module);
    std::set_terminate(ReportTermination);
    std::atexit(EndNormally);
}

void ServeUnhandledErrorBoxes()
{
    if (BoxRequests || !QCoreApplication::instance())
        return;
    if (BoxRequest[0] < 0 && ::pipe2(BoxRequest, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    ::sem_init(&BoxTaken, 0, 0);
    UiThreadRunTime = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    UiThread.store(gettid());
    BoxRequests = new QSocketNotifier(BoxRequest[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(BoxRequests, &QSocketNotifier::activated, [] {
        BoxRequests->setEnabled(false); // the request stays unread: the box's own loop must not see it again
        ShowReportBoxAndExit();
    });
    BoxesServed.store(true);
}

void EndUnhandledErrorBoxes()
{
    if (!BoxesServed.exchange(false))
        return;
    delete std::exchange(BoxRequests, nullptr);
    // A reporter that found the boxes still served has asked, or will ask, for a box nobody would show now.
    const int state = ReportState.load();
    if (state == Writing || state == Written)
        ShowReportBoxAndExit();
}

void ReportUnhandledError()
{
    const void* const address = __builtin_return_address(0);
    const std::type_info* const type = abi::__cxa_current_exception_type();
    // Rethrowing the error being handled takes no memory, where copying its description would.
    try {
        throw;
    } catch (const std::exception& e) {
        Report(nullptr, type, e.what(), address);
    } catch (...) {
        Report(nullptr, type, "", address);
    }
}

void ReportUnhandledError(const ErrorDescription& error, const void* address)
{
    const QByteArray kind = error.kind.toUtf8();
    const QByteArray message = error.message.toUtf8();
    Report(kind.constData(), nullptr, message.constData(), address);
}
