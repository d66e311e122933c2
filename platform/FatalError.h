#pragma once

#include <QString>

#include <exception>

// The last-resort report for an error that nothing handled: at start-up, in a worker thread, or in the
// platform itself. It writes "Exception <kind> in module <module> at <address>." and the error's message
// to standard error, shows the same text in a task-modal "Application Error" box when the UI thread
// can show one, and ends the process with exit code 1 without running static destructors, since
// workers may still be running.
//
// The report is made when no memory is left, which is when it is most often needed: the standard-error
// copy needs none (an error's type other than the out-of-memory one is named by the demangler when it
// finds memory, and left mangled when it does not), and a box that cannot be built is left out. The
// first report of the process is the one made; a later one, from any thread, waits until the first has
// ended the process. Once a report has begun, the process ends with exit code 1, whatever the UI thread
// is doing meanwhile.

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

// Called once in the UI thread before any other thread runs. Settles beforehand what the report needs
// (the module's name), makes an error that ends in std::terminate a report as well, and makes the
// program's normal exit give way to a report that has begun.
void PrepareUnhandledErrorReport();

// Both called in the UI thread: the first once its QApplication exists, the second when its event loop
// has ended. In between, a report made in another thread is shown in the box by the UI thread, unless
// that thread has stopped running for good. A report under way at the second call gets its box there,
// and the process ends.
void ServeUnhandledErrorBoxes();
void EndUnhandledErrorBoxes();

// Reports the error being handled; to be called inside a catch handler.
[[noreturn]] void ReportUnhandledError();
[[noreturn]] void ReportUnhandledError(const ErrorDescription& error, const void* address);
