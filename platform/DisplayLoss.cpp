#include "DisplayLoss.h"

#include "UiHandOver.h"

#include <cstdio>
#include <cstdlib>

void EndWithLostSession()
{
    UiHandOver::Instance().Close();
    std::fflush(nullptr);
    std::_Exit(0);
}
