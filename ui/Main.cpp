#include "Main.h"

#include "engine/Workers.h"
#include "platform/EditText.h"
#include "platform/TickCount.h"

TMainForm* MainForm = nullptr;

std::uint32_t StartTicks = 0;
std::int32_t ElapsedTicks = 0;
std::int32_t FinishedCount = 0;

// The window's icon lives in this static library's resources, which must be registered by hand
// (outside any namespace, as the registration function is declared where it is called).
static void RegisterResources()
{
    Q_INIT_RESOURCE(Main);
}

TMainForm::TMainForm(QWidget* parent)
    : TForm(parent)
{
    RegisterResources();
    setupUi(this);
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

void TMainForm::ThreadFinished(TObject* /*Sender*/)
{
    ++FinishedCount;
    if (FinishedCount != 1)
        return;
    ElapsedTicks = static_cast<std::int32_t>(GetTickCount() - StartTicks);
    SetEditText(*MainForm->ProcTime, QString::number(ElapsedTicks));
}
