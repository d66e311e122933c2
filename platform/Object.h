#pragma once

#include <functional>

// The root of the program's own class hierarchy: what a notify event receives as its sender.
class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
