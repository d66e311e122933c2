#pragma once

// For test programs whose message boxes nobody is there to answer: the box is described on standard
// output, where the test reads it, and answered.

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QSize>
#include <QTimer>

#include <cstdio>

// Prints the message box open at the moment as
//   BOX <title>|<text>|modal=<window modality>|icon=<width>x<height>
// on out (standard output unless told) and returns it; nullptr, printing nothing, when no box is open.
inline QMessageBox* DescribeOpenMessageBox(std::FILE* out = stdout)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return nullptr;
    const QList<QSize> iconSizes = box->windowIcon().availableSizes();
    const QSize icon = iconSizes.isEmpty() ? QSize(0, 0) : iconSizes.first();
    std::fprintf(out, "BOX %s|%s|modal=%d|icon=%dx%d\n", qUtf8Printable(box->windowTitle()), qUtf8Printable(box->text()),
                 int(box->windowModality()), icon.width(), icon.height());
    std::fflush(out);
    return box;
}

// Describes the message box open at the moment, as DescribeOpenMessageBox does, and answers it.
// Returns false when no box is open.
inline bool AnswerOpenMessageBox(std::FILE* out = stdout)
{
    QMessageBox* const box = DescribeOpenMessageBox(out);
    if (box)
        box->accept();
    return box;
}

// Answers every box as it opens, looking every 10 ms for as long as parent lives.
inline void AnswerMessageBoxes(QObject* parent)
{
    auto* timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, [] { AnswerOpenMessageBox(); });
    timer->start(10);
}
