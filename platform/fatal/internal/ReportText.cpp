/*
 * Builds the pieces of the report in fixed buffers. FixedText appends text, cuts it silently at
 * the capacity and leaves the buffer terminated after each step. FormatReportLine, ReadModuleName
 * and NameErrorKind write through it, so an overlong name is shortened and cannot overrun its
 * buffer.
 */
#include "platform/fatal/internal/ReportText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <iterator>
#include <new>
#include <unistd.h>

// The capacity must be at least 1, because the terminator is written at once.
FixedText::FixedText(char* buffer, std::size_t capacity)
    : buffer_(buffer)
    , capacity_(capacity)
{
    buffer_[0] = '\0';
}

FixedText& FixedText::operator<<(const char* text)
{
    // One byte stays reserved for the terminator: a capacity of 8 holds 7 characters.
    while (*text && length_ + 1 < capacity_)
        buffer_[length_++] = *text++;
    buffer_[length_] = '\0';
    return *this;
}

FixedText& FixedText::operator<<(const void* address)
{
    // With 8-byte pointers this is 2 * 8 + 3 = 19 bytes: sixteen digits, "0x" and the terminator.
    // It is filled from the end backwards, lowest digit first.
    char digits[2 * sizeof(std::uintptr_t) + 3];
    char* first = std::end(digits);
    *--first = '\0';
    auto value = reinterpret_cast<std::uintptr_t>(address);
    // The body runs before the test, so a null address still gives "0x0".
    do
        *--first = "0123456789abcdef"[value & 0xf];
    while (value >>= 4);
    *--first = 'x';
    *--first = '0';
    return *this << static_cast<const char*>(first);
}

std::size_t FormatReportLine(char* line, const char* kind, const char* module, const void* address)
{
    FixedText text(line, LineCapacity);
    text << "Exception " << kind << " in module " << module << " at " << address << ".";
    return text.Length();
}

bool NeedsFullStop(const char* message)
{
    const std::size_t length = std::strlen(message);
    return length > 0 && message[length - 1] != '.';
}

// Reads no more than the link, so it works when no memory is left.
void ReadModuleName(char* name)
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    FixedText text(name, NameCapacity);
    if (length <= 0) {
        text << "zenthoral";
        return;
    }
    // readlink does not terminate what it writes; the byte held back from its size leaves room
    // here.
    path[length] = '\0';
    const char* const slash = std::strrchr(path, '/');
    text << (slash ? slash + 1 : path);
}

void NameErrorKind(char* name, const char* kind, const std::type_info* type)
{
    FixedText text(name, NameCapacity);
    if (kind) {
        text << kind;
    } else if (!type) {
        text << "unknown";
    } else if (*type == typeid(std::bad_alloc)) {
        text << "std::bad_alloc"; // when memory is out, demangling would find none
    } else {
        int status = 0;
        char* const readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        text << (status == 0 && readable ? readable : type->name()); // the mangled name when memory is out
        std::free(readable);
    }
}
