#pragma once

#include <QString>

#include <exception>

// The last-resort report for an error that nothing handled: at start-up, in a worker thread, or in the
// platform itself. It writes "Exception <kind> in module <module> at <address>." and the error's message
// to standard error, shows the same text in a task-modal "Application Error" box when the UI thread
// can show one, and ends the process with exit code 1 without running static destructors, since
// workers may still be running.

struct ErrorDescription {
    QString kind;    // the error's type, e.g. "std::bad_alloc"
    QString message; // its own text; empty when it has none
};

ErrorDescription DescribeError(const std::exception_ptr& error);

QString UnhandledErrorText(const ErrorDescription& error, const QString& module, const void* address);

// The message as an error box shows it: with a closing full stop unless empty or already there.
QString WithFullStop(const QString& message);

// The program file's name, without its folder.
QString ModuleName();

[[noreturn]] void ReportUnhandledError(const std::exception_ptr& error);
[[noreturn]] void ReportUnhandledError(const ErrorDescription& error, const void* address);
