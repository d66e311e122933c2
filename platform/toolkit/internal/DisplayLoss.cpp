#include "platform/toolkit/internal/DisplayLoss.h"

#include "platform/fatal/FatalError.h"
#include "platform/threads/UiHandOver.h"

void EndWithLostSession()
{
    UiHandOver::Instance().Close();
    EndProcessUnlessReported(0); // an unhandled error reported before still ends the program with 1
}
