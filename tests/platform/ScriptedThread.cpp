/*
 * Prepare parks a body and a counter in file-level variables; the next object constructed takes
 * both.
 */
#include "ScriptedThread.h"

#include <utility>

namespace {
TScriptedThread::Body NextBody;
std::atomic<int>* NextDestroyed = nullptr;
} // namespace

void TScriptedThread::Prepare(Body body, std::atomic<int>* destroyed)
{
    NextBody = std::move(body);
    NextDestroyed = destroyed;
}

TScriptedThread::TScriptedThread()
    : body_(std::exchange(NextBody, {}))
    , destroyed_(std::exchange(NextDestroyed, nullptr))
{
    FreeOnTerminate = true;
}

TScriptedThread::~TScriptedThread()
{
    if (destroyed_)
        destroyed_->fetch_add(1);
}

void TScriptedThread::Execute()
{
    if (body_)
        body_(*this);
}
