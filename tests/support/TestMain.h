#pragma once

#include "app/Startup.h"

#include <QTest>

// Runs a Qt Test class inside the program's own start-up (descriptors, signals, environment, the
// application object), with no main window: the tests build theirs.
template <class Test>
int RunTestsInProgram(int argc, char** argv)
{
    StartupHooks hooks;
    hooks.createForm = NoMainForm;
    hooks.run = [argc, argv](TApplication&) {
        Test test;
        return QTest::qExec(&test, argc, argv);
    };
    return StartProgram(argc, argv, hooks);
}

#define ZENTHORAL_TEST_MAIN(Test)                                                                                              \
    int main(int argc, char** argv)                                                                                            \
    {                                                                                                                          \
        return RunTestsInProgram<Test>(argc, argv);                                                                            \
    }
