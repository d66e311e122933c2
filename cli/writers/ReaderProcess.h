#pragma once

#include <QApplication>
#include <QTemporaryDir>

// What compare and report share as processes of their own. Cut short by SIGINT or SIGTERM, one ends at
// once, wherever it is (reading a long history, drawing the charts), with the code the shell gives a
// program its signal ended, and leaves no file and no piece of one; what it has written to standard output
// stays, as a pipe's reader has it already.
void EndReaderAtSignals();

// The application object the charts need, offscreen, and nothing of a window nor of the program's
// start-up. Over SSH there is often no runtime folder, and the toolkit would warn of it: then it gets one
// of its own, which an end at a signal removes too.
class OffscreenApplication {
public:
    explicit OffscreenApplication(char** argv);

private:
    QTemporaryDir runtime_;
    bool prepared_;
    int argc_ = 1;
    QApplication application_;
};
