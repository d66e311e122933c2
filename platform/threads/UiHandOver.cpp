#include "platform/threads/UiHandOver.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <exception>
#include <memory>
#include <semaphore.h>
#include <utility>

struct UiHandOver::PendingCall {
    PendingCall() { sem_init(&finished, 0, 0); }
    ~PendingCall() { sem_destroy(&finished); }
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    std::function<void()> method;
    bool waited = true; // false: nobody waits, the queue owns the call
    std::exception_ptr error;
    // Posted once the call has run. The caller may free the call the moment its wait returns; a POSIX
    // semaphore may be destroyed then, though sem_post has not yet returned in the UI thread.
    sem_t finished;
    PendingCall* next = nullptr; // the one queued before it
};

// Never a call's address: the lowest aligned one.
UiHandOver::PendingCall* const UiHandOver::ClosedMark = reinterpret_cast<UiHandOver::PendingCall*>(
    alignof(UiHandOver::PendingCall));

namespace {

// A posted call's error, carried to the event loop as an event, so that it reaches the application's
// own error report as an event handler's error does, and the loop goes on.
struct PostedCallError : QEvent {
    static QEvent::Type Kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    explicit PostedCallError(std::exception_ptr thrown)
        : QEvent(Kind())
        , error(std::move(thrown))
    {
    }
    std::exception_ptr error;
};

class ErrorCarrier : public QObject {
protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == PostedCallError::Kind())
            std::rethrow_exception(static_cast<PostedCallError*>(event)->error);
    }
};

} // namespace

UiHandOver& UiHandOver::Instance()
{
    static auto* const instance = new UiHandOver;
    return *instance;
}

void UiHandOver::Open()
{
    if (open_.load() || closed_)
        return;
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    // Each time the event loop wakes, from any loop in the UI thread, it takes what has come.
    wakeContext_ = new ErrorCarrier;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, wakeContext_, [this] {
        const PendingCall* const head = arrivals_.load(std::memory_order_relaxed);
        if (!taken_.empty() || (head && head != ClosedMark))
            RunQueued();
    });
    openUiThread_.store(std::this_thread::get_id(), std::memory_order_release);
    dispatcher_.store(dispatcher);
    open_.store(true);
    dispatcher->wakeUp(); // for the calls queued before
}

void UiHandOver::Close()
{
    if (closed_)
        return;
    closed_ = true;
    open_.store(false);
    openUiThread_.store(std::thread::id(), std::memory_order_release);
    // From here no waker reads the dispatcher; one that read it before is waited for, which takes no
    // longer than its one wake-up call.
    dispatcher_.store(nullptr);
    for (int inFlight = wakersInFlight_.load(); inFlight != 0; inFlight = wakersInFlight_.load())
        wakersInFlight_.wait(inFlight);
    delete wakeContext_;
    wakeContext_ = nullptr;
    PendingCall* dropped = arrivals_.exchange(ClosedMark);
    for (; dropped && dropped != ClosedMark; dropped = dropped->next)
        taken_.push_back(dropped);
    // Waiting workers keep waiting; the calls nobody waits for are the queue's to free.
    for (PendingCall* call : taken_)
        if (!call->waited)
            delete call;
    taken_.clear();
}

bool UiHandOver::IsOpen() const
{
    return open_.load();
}

// Only the UI thread itself can find its own id here, and it alone opens and closes the hand-over, so the
// answer never depends on another thread's timing; no thread's id equals the none of a closed hand-over.
bool UiHandOver::InUiThread() const
{
    return std::this_thread::get_id() == openUiThread_.load(std::memory_order_acquire);
}

bool UiHandOver::Enqueue(PendingCall& call, bool& wake)
{
    PendingCall* head = arrivals_.load(std::memory_order_relaxed);
    do {
        if (head == ClosedMark)
            return false;
        call.next = head;
    } while (!arrivals_.compare_exchange_weak(head, &call, std::memory_order_release, std::memory_order_relaxed));
    wake = head == nullptr;
    return true;
}

// The dispatcher's wake-up sets a flag and writes its descriptor once; it takes no lock a preempted
// worker could hold. A worker that is preempted here delays only Close, never the window.
void UiHandOver::Wake()
{
    wakersInFlight_.fetch_add(1);
    if (QAbstractEventDispatcher* const dispatcher = dispatcher_.load())
        dispatcher->wakeUp();
    if (wakersInFlight_.fetch_sub(1) == 1)
        wakersInFlight_.notify_all(); // Close may be waiting for the last one
}

void UiHandOver::Call(const std::function<void()>& method)
{
    if (InUiThread()) {
        method();
        return;
    }
    PendingCall call;
    call.method = method;
    bool wake = false;
    if (Enqueue(call, wake) && wake)
        Wake();
    // After Close nothing posts the semaphore: the worker waits here until the process ends.
    while (sem_wait(&call.finished) != 0) {
    }
    if (call.error)
        std::rethrow_exception(call.error);
}

bool UiHandOver::Post(std::function<void()> method)
{
    if (!open_.load())
        return false;
    auto call = std::make_unique<PendingCall>();
    call->method = std::move(method);
    call->waited = false;
    bool wake = false;
    if (!Enqueue(*call, wake))
        return false;
    call.release(); // the queue owns it now
    if (wake)
        Wake();
    return true;
}

void UiHandOver::TakeArrivals()
{
    PendingCall* newestFirst = arrivals_.exchange(nullptr, std::memory_order_acquire);
    PendingCall* oldestFirst = nullptr;
    while (newestFirst) {
        PendingCall* const older = newestFirst->next;
        newestFirst->next = oldestFirst;
        oldestFirst = newestFirst;
        newestFirst = older;
    }
    for (; oldestFirst; oldestFirst = oldestFirst->next)
        taken_.push_back(oldestFirst);
}

void UiHandOver::RunQueued()
{
    if (running_ || closed_)
        return; // the running call opened a modal loop; the outer pass takes the rest, in order
    running_ = true;
    for (;;) {
        if (taken_.empty())
            TakeArrivals();
        if (closed_ || taken_.empty())
            break;
        PendingCall* const call = taken_.front();
        taken_.pop_front();
        std::exception_ptr error;
        try {
            call->method();
        } catch (...) {
            error = std::current_exception();
        }
        if (call->waited) {
            call->error = std::move(error); // the caller alone holds it from here
            sem_post(&call->finished); // the caller may free the call from here on
            continue;
        }
        delete call;
        // Nobody waits for a posted call: its error goes to the event loop's own error report. Thrown
        // here it would leave the dispatcher from inside its wake-up signal instead.
        if (error)
            QCoreApplication::postEvent(wakeContext_, new PostedCallError(std::move(error)));
    }
    running_ = false;
}
