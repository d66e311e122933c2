#include "Workers.h"

#include "BenchmarkSum.h"
#include "platform/controls/EditText.h"
#include "ui/Main.h" // a worker writes its result box of the main window, as the workers are defined to

#include <QString>

namespace {

using ResultBox = TEdit* TMainForm::*;

// The body the four workers share; they differ only in the box it writes.
void RunWorkerBody(TThread& self, std::int32_t& Sum, ResultBox box)
{
    TMainForm* const form = MainForm;
    self.OnTerminate = [form](TObject* Sender) { form->ThreadFinished(Sender); };
    self.FreeOnTerminate = true;

    Sum = BenchmarkSum::Compute([&self] { return self.Terminated(); });

    const QString text = QString::number(Sum);
    // MainForm is read again here, but the box is touched only inside the call, in the UI thread:
    // after shutdown the call never runs, so a worker never touches a window that is gone.
    TMainForm* const target = MainForm;
    self.Synchronize([target, box, &text] { SetEditText(*(target->*box), text); });
}

} // namespace

void TSecondThread::Execute()
{
    RunWorkerBody(*this, Sum, &TMainForm::Thread1Result);
}

void TThirdThread::Execute()
{
    RunWorkerBody(*this, Sum, &TMainForm::Thread2Result);
}

void TFourthThread::Execute()
{
    RunWorkerBody(*this, Sum, &TMainForm::Thread3Result);
}

void TFifthThread::Execute()
{
    RunWorkerBody(*this, Sum, &TMainForm::Thread4Result);
}
