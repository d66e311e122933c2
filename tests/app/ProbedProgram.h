#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// The real program, run with the probe (program_probe.cpp) preloaded, and what it did.
struct ProbedRun {
    bool finished = false; // false: still running at the bound, then killed
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QStringList log; // the probe's lines
    QString err;     // standard error, where the program had one

    QString Describe() const; // for a failure message
};

// `probe` holds the probe's own variables (ZENTHORAL_PROBE_RUN and the like), added to `environment`;
// the descriptors in `closed` are closed in the program before it starts.
ProbedRun RunProbed(QProcessEnvironment environment, const QProcessEnvironment& probe, const QList<int>& closed,
                    int timeoutMs, const QStringList& arguments = {});
