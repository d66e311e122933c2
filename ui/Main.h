#pragma once

// The main window and the run control of the benchmark.
//
// A press of StartButton records StartTicks and starts four workers, one of each class; each computes
// the benchmark sum on its own thread, hands its text to the UI thread for its result box, and then
// has ThreadFinished run in the UI thread. The first completion of the program's life writes the
// milliseconds since the latest press into ProcTime. Every control and every global below is touched
// by the UI thread alone: workers reach them only through calls carried into that thread.

#include "platform/Object.h"
#include "platform/controls/Form.h"
#include "ui_Main.h"

#include <array>
#include <cstdint>

class TMainForm : public TForm, public Ui::TMainForm {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);

    // A worker's completion notice; Sender is the finishing worker.
    void ThreadFinished(TObject* Sender);

    // The four result boxes, in the order a press starts the workers that write them: Thread1Result
    // for TSecondThread, and so on.
    std::array<TEdit*, 4> ResultBoxes() const;

public slots:
    void StartButtonClick(TObject* Sender = nullptr);
};

extern TMainForm* MainForm;

extern std::uint32_t StartTicks; // GetTickCount() at the latest press
extern std::int32_t ElapsedTicks; // milliseconds to the first completion; 0 until then
extern std::int32_t FinishedCount; // completion notices since the program started

// The globals above back at their values at start-up, so that the next completion counts as the first
// of the program's life; measurements time every run so.
void RestoreRunGlobals();
