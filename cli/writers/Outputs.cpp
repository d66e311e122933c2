#include "Outputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// What a signal handler removes: the file made and not yet written, and the temporary file being
// written. Plain arrays, set before the file exists, since a handler may neither lock nor allocate.
char made[PATH_MAX];
char temporary[PATH_MAX];

void Keep(char (&into)[PATH_MAX], const char* path)
{
    into[0] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (std::strlen(path) < sizeof into)
        std::strcpy(into, path);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void Forget(char (&path)[PATH_MAX])
{
    path[0] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

QString CannotWrite(const QString& name, int error)
{
    return QStringLiteral("cannot write %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(error)));
}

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

std::optional<QString> WriteAll(int fd, const QByteArray& text, const QString& name)
{
    const char* next = text.constData();
    const char* const end = next + text.size();
    while (next != end) {
        const ssize_t written = write(fd, next, std::size_t(end - next));
        if (written >= 0)
            next += written;
        else if (errno != EINTR)
            return CannotWrite(name, errno);
    }
    return std::nullopt;
}

std::optional<QString> RefusedOutput(const QString& path, const QStringList& inputs, const QString& savedRuns)
{
    if (path.isEmpty())
        return QStringLiteral("--out takes a file name");
    const auto savedFolder = Status(savedRuns);
    const auto folder = Status(QFileInfo(path).absolutePath());
    const QString saved = QStringLiteral("--out=%1 is in %2, where --save keeps the runs that compare --history "
                                         "reads; name a file elsewhere")
                              .arg(path, savedRuns);
    if (savedFolder && folder && Same(*savedFolder, *folder))
        return saved;
    const auto target = Status(path);
    if (!target)
        return std::nullopt; // a new file outside the saved runs: no other output or input can be it
    // A link from elsewhere to a saved run.
    if (savedFolder)
        for (const QString& run : QDir(savedRuns).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (const auto kept = Status(savedRuns + QLatin1Char('/') + run); kept && Same(*target, *kept))
                return saved;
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

Outputs::~Outputs()
{
    Discard();
}

std::optional<QString> Outputs::CheckStandardOutput()
{
    if (fcntl(STDOUT_FILENO, F_GETFL) == -1)
        return CannotWrite(QStringLiteral("standard output"), errno);
    return std::nullopt;
}

std::optional<QString> Outputs::WriteStandardOutput(const QByteArray& text)
{
    return WriteAll(STDOUT_FILENO, text, QStringLiteral("standard output"));
}

std::optional<QString> Outputs::OpenFile(const QString& path)
{
    Discard();
    const QByteArray name = QFile::encodeName(path);
    // Kept for a signal handler only once made: before, the name may be a file that was there.
    fd_ = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        Keep(made, name.constData());
    else {
        const int error = errno;
        if (error != EEXIST)
            return CannotWrite(path, error);
        fd_ = open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0)
            return CannotWrite(path, errno);
    }
    struct stat status {};
    regular_ = fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    path_ = path;
    return std::nullopt;
}

std::optional<QString> Outputs::WriteFile(const QByteArray& text)
{
    if (fd_ < 0)
        return std::nullopt;
    std::optional<QString> failed;
    char target[PATH_MAX];
    struct stat status {};
    // Beside the file its name leads to, where a link leads somewhere, and with its permissions.
    const bool beside = regular_ && realpath(QFile::encodeName(path_).constData(), target) && fstat(fd_, &status) == 0
                        && std::strlen(target) + 8 < sizeof temporary;
    int written = -1;
    if (beside) {
        char name[PATH_MAX];
        std::snprintf(name, sizeof name, "%s.XXXXXX", target);
        Keep(temporary, name);
        written = mkostemp(temporary, O_CLOEXEC);
        if (written < 0)
            Forget(temporary);
    }
    bool placed = false;
    if (written >= 0) {
        failed = WriteAll(written, text, path_);
        placed = !failed && fchmod(written, status.st_mode & 07777) == 0 && close(std::exchange(written, -1)) == 0
                 && rename(temporary, target) == 0;
        if (written >= 0)
            close(written);
        if (!placed)
            unlink(temporary);
        Forget(temporary);
    }
    // A folder that takes no new file, or a file this may write but not replace (another's, in a sticky
    // folder such as /tmp): the file itself, emptied first where it has contents to empty. A write that
    // failed beside it (a full disk) would fail there too.
    if (!placed && !failed) {
        if (regular_ && ftruncate(fd_, 0) != 0)
            failed = CannotWrite(path_, errno);
        if (!failed)
            failed = WriteAll(fd_, text, path_);
    }
    if (close(std::exchange(fd_, -1)) != 0 && !failed)
        failed = CannotWrite(path_, errno);
    if (failed && made[0])
        unlink(made);
    Forget(made);
    return failed;
}

void Outputs::Discard()
{
    if (fd_ >= 0)
        close(std::exchange(fd_, -1));
    if (made[0])
        unlink(made);
    Forget(made);
}

void Outputs::RemoveUnwrittenOnSignal()
{
    if (temporary[0])
        unlink(temporary);
    if (made[0])
        unlink(made);
}
