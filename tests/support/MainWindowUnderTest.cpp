/*
 * Opens and closes the real main window for tests; MainForm is cleared before the window is
 * destroyed, and closing goes ahead even when a worker failed to end.
 */
#include "MainWindowUnderTest.h"

#include <QTest>

std::unique_ptr<TMainForm> ShowMainWindow()
{
    auto form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get())) {
        MainForm = nullptr;
        return nullptr;
    }
    return form;
}

bool CloseMainWindow(std::unique_ptr<TMainForm>& form, std::unique_ptr<TrackedLaunch>& launch)
{
    const bool ended = !launch || launch->AwaitEnded();
    launch.reset();
    MainForm = nullptr;
    form.reset();
    return ended;
}
