/*
 * Asks the sources in turn, COLUMNS and then the terminal, and falls through to the constant when
 * neither gives a usable width.
 */
#include "TextWidth.h"

#include <cstdlib>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

std::size_t TextWidth()
{
    if (const char* columns = std::getenv("COLUMNS")) {
        try {
            std::size_t used = 0;
            const long value = std::stol(columns, &used);
            // stol stops at the first character that is no digit: "80x" uses 2 characters of 3 and
            // is refused.
            if (used == std::string(columns).size() && value > 0)
                return std::size_t(value);
        } catch (const std::exception&) {
            // not a number: as if unset
        }
    }
    winsize size{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return UnknownTextWidth;
}
