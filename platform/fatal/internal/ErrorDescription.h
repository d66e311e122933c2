#pragma once

#if !defined(ZENTHORAL_BUILDING_PLATFORM_FATAL) && !defined(ZENTHORAL_FATAL_ERROR_H)
#error "a part of platform/fatal: include platform/fatal/FatalError.h"
#endif

#include <QString>

#include <exception>

// An error as the reports describe it: its kind and its message.
struct ErrorDescription {
    QString kind; // the error's type, e.g. "std::bad_alloc"
    QString message; // its own text; empty when it has none
};

ErrorDescription DescribeError(const std::exception_ptr& error);

// "Exception <kind> in module <module> at <address>." and the message with its full stop, on two lines.
QString UnhandledErrorText(const ErrorDescription& error, const QString& module, const void* address);

// The message as an error box shows it: with a closing full stop unless empty or already there.
QString WithFullStop(const QString& message);

// The program file's name, without its folder.
QString ModuleName();
