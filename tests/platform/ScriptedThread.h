#pragma once

#include "platform/threads/Thread.h"

#include <atomic>
#include <functional>

// A TThread whose body the test writes. Create<T>() takes no arguments, so the body and the counter
// its destructor bumps are handed over just before creation, on the creating thread. It frees itself
// unless its body turns FreeOnTerminate off.
class TScriptedThread : public TThread {
public:
    using Body = std::function<void(TScriptedThread& self)>;

    static void Prepare(Body body, std::atomic<int>* destroyed = nullptr);

    TScriptedThread();
    ~TScriptedThread() override;

protected:
    void Execute() override;

private:
    Body body_;
    std::atomic<int>* destroyed_ = nullptr;
};
