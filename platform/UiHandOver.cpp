#include "UiHandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <condition_variable>
#include <exception>
#include <memory>

struct UiHandOver::PendingCall {
    std::function<void()> method;
    bool waited = true;              // false: nobody waits, the queue owns the call
    bool done = false;
    std::exception_ptr error;
    std::condition_variable finished;
};

// Lives in the UI thread; each posted event there makes it run the queue.
class UiHandOver::WakeReceiver : public QObject {
public:
    static QEvent::Type WakeType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

protected:
    // Only wake-ups come here. The event is left unread: a worker made it and Qt handed it over with
    // locking ThreadSanitizer cannot see; what the calls need is ordered by our own lock, which
    // RunQueued takes first.
    void customEvent(QEvent*) override { UiHandOver::Instance().RunQueued(); }
};

UiHandOver& UiHandOver::Instance()
{
    static auto* const instance = new UiHandOver;
    return *instance;
}

void UiHandOver::Open()
{
    std::scoped_lock lock(mutex_, wakeMutex_);
    if (receiver_ || closed_)
        return;
    receiver_ = new WakeReceiver;
    openUiThread_.store(std::this_thread::get_id(), std::memory_order_release);
    if (!queue_.empty())
        QCoreApplication::postEvent(receiver_, new QEvent(WakeReceiver::WakeType()));
}

void UiHandOver::Close()
{
    std::scoped_lock lock(mutex_, wakeMutex_);
    closed_ = true;
    openUiThread_.store(std::thread::id(), std::memory_order_release);
    // Deleting the receiver under both locks drops its pending wake-ups; no worker can post to it after.
    delete receiver_;
    receiver_ = nullptr;
    for (PendingCall* call : queue_)
        if (!call->waited)
            delete call;
    queue_.clear();
}

bool UiHandOver::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return receiver_ != nullptr;
}

// Only the UI thread itself can find its own id here, and it alone opens and closes the hand-over, so the
// answer never depends on another thread's timing; no thread's id equals the none of a closed hand-over.
bool UiHandOver::InUiThread() const
{
    return std::this_thread::get_id() == openUiThread_.load(std::memory_order_acquire);
}

bool UiHandOver::Enqueue(PendingCall& call)
{
    const bool wasEmpty = queue_.empty();
    queue_.push_back(&call);
    return wasEmpty;
}

// The wake-up is posted outside mutex_: posting can let the UI thread preempt a low-priority worker
// that would then hold mutex_ while the UI thread waits for it behind every other busy worker.
// wakeMutex_ alone keeps the receiver alive for the post.
void UiHandOver::Wake()
{
    std::lock_guard lock(wakeMutex_);
    if (receiver_)
        QCoreApplication::postEvent(receiver_, new QEvent(WakeReceiver::WakeType()));
}

void UiHandOver::Call(const std::function<void()>& method)
{
    if (InUiThread()) {
        method();
        return;
    }
    PendingCall call;
    call.method = method;
    std::unique_lock lock(mutex_);
    if (!closed_ && Enqueue(call)) {
        lock.unlock();
        Wake();
        lock.lock();
    }
    // After Close nothing sets done: the worker waits here until the process ends.
    call.finished.wait(lock, [&call] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

bool UiHandOver::Post(std::function<void()> method)
{
    auto call = std::make_unique<PendingCall>();
    call->method = std::move(method);
    call->waited = false;
    std::unique_lock lock(mutex_);
    if (closed_ || !receiver_)
        return false;
    const bool wake = Enqueue(*call);
    call.release(); // the queue owns it now
    lock.unlock();
    if (wake)
        Wake();
    return true;
}

void UiHandOver::RunQueued()
{
    std::unique_lock lock(mutex_);
    if (running_)
        return; // the running call opened a modal loop; the outer pass takes the rest, in order
    running_ = true;
    while (!closed_ && !queue_.empty()) {
        PendingCall* call = queue_.front();
        queue_.pop_front();
        lock.unlock();
        std::exception_ptr error;
        try {
            call->method();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (call->waited) {
            call->error = error;
            call->done = true;
            call->finished.notify_one();
            continue;
        }
        delete call;
        if (error) {
            // Nobody waits for a posted call: its error goes to the event loop's own error report,
            // and a fresh wake-up takes the rest of the queue.
            running_ = false;
            if (!queue_.empty() && receiver_)
                QCoreApplication::postEvent(receiver_, new QEvent(WakeReceiver::WakeType()));
            std::rethrow_exception(error);
        }
    }
    running_ = false;
}
