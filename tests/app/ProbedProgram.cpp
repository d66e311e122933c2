#include "ProbedProgram.h"

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

QString ProbedRun::Describe() const
{
    return QStringLiteral("%1, exit code %2; probe: [%3]; standard error: %4")
        .arg(!finished ? QStringLiteral("hung, killed") : status == QProcess::NormalExit ? QStringLiteral("ended")
                                                                                          : QStringLiteral("crashed"))
        .arg(exitCode)
        .arg(log.join(QStringLiteral(" / ")), err.right(2000));
}

ProbedRun RunProbed(QProcessEnvironment environment, const QProcessEnvironment& probe, const QList<int>& closed,
                    int timeoutMs, const QStringList& arguments)
{
    QTemporaryDir folder;
    const QString logPath = folder.filePath(QStringLiteral("probe.log"));
    environment.insert(probe);
    environment.insert(QStringLiteral("ZENTHORAL_PROBE_LOG"), logPath);
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PROGRAM_PROBE));
    // A sanitizer's runtime wants to be the first library; here the probe comes first.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setChildProcessModifier([closed] {
        for (int fd : closed)
            ::close(fd);
    });
    program.start(QStringLiteral(ZENTHORAL_BIN), arguments);
    ProbedRun run;
    run.finished = program.waitForStarted() && program.waitForFinished(timeoutMs);
    if (!run.finished) {
        program.kill();
        program.waitForFinished();
    }
    run.status = program.exitStatus();
    run.exitCode = program.exitCode();
    run.err = QString::fromUtf8(program.readAllStandardError());
    QFile log(logPath);
    if (log.open(QIODevice::ReadOnly))
        run.log = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}
