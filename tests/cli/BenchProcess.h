#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// zenthoral-bench and the tools around it run as separate processes, as their users run them.
struct Outcome {
    int exitCode = -1; // -1: it did not start, or it crashed
    QByteArray out;
    QByteArray err;
};

Outcome Run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
Outcome RunBench(const QStringList& arguments);
// Through the shell, so that standard output can be redirected or closed; prefix comes before the program
// (such as dropping root's privileges).
Outcome RunBenchRedirected(const QStringList& arguments, const QString& redirection, const QStringList& prefix = {});

int FirstAllowedCore();

// A file's bytes, empty where it cannot be read; and a file written whole, false where it was not.
QByteArray FileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
