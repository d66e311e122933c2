#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// The real program, run with the probe (program_probe.cpp) preloaded, and what it did.
struct ProbedRun {
    bool finished = false; // false: still running at the bound, then killed
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QStringList log; // the probe's lines
    QString err; // standard error, where the program had one

    QString Describe() const; // for a failure message
};

// Whether workers of the presses a probe's log tells of still compute in the process: it has more
// threads than before the presses.
bool WorkersRunning(qint64 pid, const QStringList& log);

// One start of the real program with the probe. `probe` holds the probe's own variables
// (ZENTHORAL_PROBE_RUN and the like), added to `environment`; the descriptors in `closed` are closed in
// the program before it starts. A standardError of the test's own becomes the program's standard error
// instead of the pipe the test reads.
class ProbedProgram {
public:
    ProbedProgram(QProcessEnvironment environment, const QProcessEnvironment& probe, const QList<int>& closed = {},
                  const QStringList& arguments = {}, int standardError = -1);

    QStringList Log() const;
    qint64 ProcessId() const { return program_.processId(); }
    bool Running() { return program_.state() != QProcess::NotRunning && !program_.waitForFinished(0); }
    // With ZENTHORAL_PROBE_PRESSES: whether workers of the presses still compute, the program having
    // more threads than before the presses. A run too short to be under way still proves nothing.
    bool WorkersRunning() const { return ::WorkersRunning(program_.processId(), Log()); }
    // Waits for a line of the probe's that starts with prefix; false if none came within timeoutMs.
    [[nodiscard]] bool WaitForLine(const QString& prefix, int timeoutMs);
    // Waits for the program to end, killing it at the bound.
    ProbedRun Finish(int timeoutMs);

private:
    QTemporaryDir folder_;
    QString logPath_;
    QProcess program_;
};

ProbedRun RunProbed(const QProcessEnvironment& environment, const QProcessEnvironment& probe, const QList<int>& closed,
                    int timeoutMs, const QStringList& arguments = {});
