#include "Main.h"

#include "engine/Workers.h"
#include "platform/controls/EditText.h"
#include "platform/threads/TickCount.h"

#include <QPixmap>

TMainForm* MainForm = nullptr;

std::uint32_t StartTicks = 0;
std::int32_t ElapsedTicks = 0;
std::int32_t FinishedCount = 0;

// MAINICON, compiled in: read from a file or a resource, the picture would go through the image
// reader, whose first use loads every image-format plugin and costs more than a millisecond at start-up.
#include "MAINICON.xpm"

TMainForm::TMainForm(QWidget* parent)
    : TForm(parent)
{
    setupUi(this);
    setWindowIcon(QPixmap(MAINICON));
    Loaded();
}

void TMainForm::StartButtonClick(TObject* /*Sender*/)
{
    StartTicks = GetTickCount();
    TThread::Create<TSecondThread>();
    TThread::Create<TThirdThread>();
    TThread::Create<TFourthThread>();
    TThread::Create<TFifthThread>();
}

std::array<TEdit*, 4> TMainForm::ResultBoxes() const
{
    return {Thread1Result, Thread2Result, Thread3Result, Thread4Result};
}

void RestoreRunGlobals()
{
    StartTicks = 0;
    ElapsedTicks = 0;
    FinishedCount = 0;
}

void TMainForm::ThreadFinished(TObject* /*Sender*/)
{
    ++FinishedCount;
    if (FinishedCount != 1)
        return;
    ElapsedTicks = static_cast<std::int32_t>(GetTickCount() - StartTicks);
    SetEditText(*MainForm->ProcTime, QString::number(ElapsedTicks));
}
