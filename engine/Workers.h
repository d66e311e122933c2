#pragma once

#include "platform/threads/Thread.h"

#include <cstdint>

// The four benchmark workers. Each computes the same sum and shows it in its own result box of
// the main window: TSecondThread in Thread1Result, TThirdThread in Thread2Result, TFourthThread in
// Thread3Result, TFifthThread in Thread4Result. They differ in nothing else.

class TSecondThread : public TThread {
public:
    std::int32_t Sum = 0;

protected:
    void Execute() override;
};

class TThirdThread : public TThread {
public:
    std::int32_t Sum = 0;

protected:
    void Execute() override;
};

class TFourthThread : public TThread {
public:
    std::int32_t Sum = 0;

protected:
    void Execute() override;
};

class TFifthThread : public TThread {
public:
    std::int32_t Sum = 0;

protected:
    void Execute() override;
};
