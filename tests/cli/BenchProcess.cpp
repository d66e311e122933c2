/*
 * Runs a program to its end as a child process and returns its exit code and captured output; the
 * bench variants only build argument lists for it, and small helpers pick a core and read or write
 * whole files.
 */
#include "BenchProcess.h"

#include "measure/Machine.h"

#include <QFile>
#include <QProcess>

#include <sched.h>

Outcome Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Outcome outcome;
    // The -1 lifts QProcess's default limit of 30 seconds, so a long benchmark is waited for
    // however long it takes.
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return outcome;
    // After a crash exitCode() means nothing, so -1 stands in.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

Outcome RunBench(const QStringList& arguments)
{
    return Run(QStringLiteral(ZENTHORAL_BENCH_PROGRAM), arguments);
}

Outcome RunBenchRedirected(const QStringList& arguments, const QString& redirection, const QStringList& prefix)
{
    // The word after the script becomes $0, so "sh" fills that place and "$@" begins at prefix.
    // The redirection is part of the script, for the shell to parse; exec then leaves no shell
    // between the caller and the program's exit status.
    return Run(QStringLiteral("/bin/sh"),
               QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$@\" ") + redirection, QStringLiteral("sh")} + prefix
                   + QStringList{QStringLiteral(ZENTHORAL_BENCH_PROGRAM)} + arguments);
}

int FirstAllowedCore()
{
    const cpu_set_t allowed = AllowedCoreSet();
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            return cpu;
    return 0;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // WriteOnly truncates, so shorter bytes leave no tail of an older file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
