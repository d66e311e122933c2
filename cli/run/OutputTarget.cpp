#include "OutputTarget.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<struct stat> Status(const QString& path)
{
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

bool Same(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::optional<QString> RefusedOutput(const QString& path, const QStringList& inputs)
{
    if (path.isEmpty())
        return QStringLiteral("--out takes a file name");
    const auto target = Status(path);
    if (!target)
        return std::nullopt; // a new file: no other output or input can be it
    struct stat standardOutput {};
    // A terminal or /dev/null keeps nothing that a second report could overwrite: both may go there.
    if (fstat(STDOUT_FILENO, &standardOutput) == 0 && Same(*target, standardOutput) && !S_ISCHR(target->st_mode))
        return QStringLiteral("--out=%1 is where standard output goes too, and two reports in one file would read as "
                              "neither; name another file")
            .arg(path);
    for (const QString& input : inputs)
        if (const auto read = Status(input); read && Same(*target, *read))
            return QStringLiteral("--out=%1 is the report %2 given to compare; name another file").arg(path, input);
    return std::nullopt;
}
