#include "CompanionProgram.h"

#include <unistd.h>

std::string CompanionProgram(const std::string& name)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    const std::string path(self, std::size_t(length));
    const std::string directory = path.substr(0, path.rfind('/'));
    // Beside the companion (the build's cli/, an installed bin/), the package's place for helper programs,
    // and the window program's place in the build.
    for (const char* place : {"/", "/../libexec/zenthoral/", "/../app/"}) {
        std::string candidate = directory + place + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}
