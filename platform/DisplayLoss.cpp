#include "DisplayLoss.h"

#include "ReportExit.h"
#include "UiHandOver.h"

void EndWithLostSession()
{
    UiHandOver::Instance().Close();
    EndProcessUnlessReported(0); // an unhandled error reported before still ends the program with 1
}
