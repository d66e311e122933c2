/*
 * Starts the real program under the probe and gathers how it ended. The constructor launches it at
 * once; the probe's lines go to a log in a temporary folder, which the queries and waits here read
 * afresh from disk. Finish is the last step: it waits or kills, then takes exit state, standard
 * error and log into one ProbedRun.
 */
#include "ProbedProgram.h"

#include "ProcThreads.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

QString ProbedRun::Describe() const
{
    // The log and the error text go in by one two-argument call, so a %4 inside the log is not
    // taken for a place to fill.
    return QStringLiteral("%1, exit code %2; probe: [%3]; standard error: %4")
        .arg(!finished                        ? QStringLiteral("hung, killed")
             : status == QProcess::NormalExit ? QStringLiteral("ended")
                                              : QStringLiteral("crashed"))
        .arg(exitCode)
        .arg(log.join(QStringLiteral(" / ")), err.right(2000));
}

ProbedProgram::ProbedProgram(QProcessEnvironment environment, const QProcessEnvironment& probe, const QList<int>& closed,
                             const QStringList& arguments, int standardError)
    : logPath_(folder_.filePath(QStringLiteral("probe.log")))
{
    // The probe's entries win over those of environment, and the inserts that follow win over
    // both.
    environment.insert(probe);
    environment.insert(QStringLiteral("ZENTHORAL_PROBE_LOG"), logPath_);
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PROGRAM_PROBE));
    // A sanitizer's runtime wants to be the first library; here the probe comes first.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    program_.setProcessEnvironment(environment);
    // Runs in the child between fork and exec. The duplicate is made before the closing, so closed
    // may name standardError itself without losing it.
    program_.setChildProcessModifier([closed, standardError] {
        if (standardError >= 0)
            ::dup2(standardError, STDERR_FILENO);
        for (int fd : closed)
            ::close(fd);
    });
    program_.start(QStringLiteral(ZENTHORAL_BIN), arguments);
}

QStringList ProbedProgram::Log() const
{
    QFile log(logPath_);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool WorkersRunning(qint64 pid, const QStringList& log)
{
    const QStringList pressed = log.filter(QRegularExpression(QStringLiteral("^PRESSED \\d+$")));
    if (pressed.isEmpty())
        return false;
    // With "PRESSED 12" as the first such line, 13 threads or more count as workers running; later
    // PRESSED lines are ignored.
    return ThreadCount(pid_t(pid)) > pressed.first().section(QLatin1Char(' '), 1).toInt();
}

bool ProbedProgram::WaitForLine(const QString& prefix, int timeoutMs)
{
    // An ended program stops the wait early, and the result is then false even if its line had
    // come.
    return QTest::qWaitFor(
               [&] {
                   return !Log().filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix))).isEmpty()
                          || program_.state() == QProcess::NotRunning;
               },
               timeoutMs)
           && program_.state() != QProcess::NotRunning;
}

ProbedRun ProbedProgram::Finish(int timeoutMs)
{
    ProbedRun run;
    // A program that ended while the test was taking events has been seen to end already, and waiting
    // for it then says false.
    const bool seenEnded = program_.state() == QProcess::NotRunning && program_.error() != QProcess::FailedToStart;
    // A program that could not be started counts as unfinished.
    run.finished = seenEnded || (program_.waitForStarted() && program_.waitForFinished(timeoutMs));
    if (!run.finished) {
        program_.kill();
        program_.waitForFinished();
    }
    run.status = program_.exitStatus();
    run.exitCode = program_.exitCode();
    run.err = QString::fromUtf8(program_.readAllStandardError());
    run.log = Log();
    return run;
}

ProbedRun RunProbed(const QProcessEnvironment& environment, const QProcessEnvironment& probe, const QList<int>& closed,
                    int timeoutMs, const QStringList& arguments)
{
    ProbedProgram program(environment, probe, closed, arguments);
    return program.Finish(timeoutMs);
}
