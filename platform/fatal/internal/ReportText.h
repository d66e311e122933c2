#pragma once

#if !defined(ZENTHORAL_BUILDING_PLATFORM_FATAL)
#error "internal to platform/fatal: include platform/fatal/FatalError.h"
#endif

#include <cstddef>
#include <typeinfo>

// The unhandled-error report's text, built in buffers the caller owns, so that it can be made when no
// memory is left: nothing here asks for memory, but the demangler, which leaves a name mangled when it
// finds none.

// Text built in a buffer the caller owns, cut where the buffer ends.
class FixedText {
public:
    FixedText(char* buffer, std::size_t capacity);

    FixedText& operator<<(const char* text);
    // As the report wrote it before it had to do without memory: lower-case hexadecimal after "0x".
    FixedText& operator<<(const void* address);

    std::size_t Length() const { return length_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

constexpr std::size_t NameCapacity = 1024;
constexpr std::size_t LineCapacity = 2 * NameCapacity + 64;

// "Exception <kind> in module <module> at <address>." into a line of LineCapacity; returns its length.
std::size_t FormatReportLine(char* line, const char* kind, const char* module, const void* address);

// Whether the message, as shown, gets a closing full stop.
bool NeedsFullStop(const char* message);

// The program file's name, without its folder, into a name of NameCapacity.
void ReadModuleName(char* name);

// The error's kind into a name of NameCapacity: kind where given, else the type's readable name
// ("unknown" without one).
void NameErrorKind(char* name, const char* kind, const std::type_info* type);
