#include "ReportFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Kind(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Closes the file however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

std::optional<QByteArray> ReadReportFile(const QString& file, ReportSource source, QString* error)
{
    const auto fail = [&](const QString& reason) {
        *error = QStringLiteral("%1: cannot read: %2").arg(file, reason);
        return std::nullopt;
    };
    // In a folder, only a regular file (or a link to one) is opened at all: opening a device may do
    // something (a tape rewinds), and a FIFO with no writer would wait for one.
    struct stat found {};
    if (source == ReportSource::InFolder && stat(QFile::encodeName(file).constData(), &found) == 0 && !S_ISREG(found.st_mode))
        return fail(Kind(found.st_mode) + QStringLiteral(", not a report file"));
    // In a folder without blocking all the same, as the file may be swapped for a FIFO after the look; named,
    // a FIFO waits for its writer as any reader of a pipe does. Never the controlling terminal.
    const int blocking = source == ReportSource::InFolder ? O_NONBLOCK : 0;
    const Descriptor input{open(QFile::encodeName(file).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC | blocking)};
    if (input.fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    if (fstat(input.fd, &status) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const bool namedPipe = source == ReportSource::Named && S_ISFIFO(status.st_mode);
    if (!S_ISREG(status.st_mode) && !namedPipe)
        return fail(Kind(status.st_mode) + QStringLiteral(", not a report file"));
    const QString tooLarge = QStringLiteral("larger than %1 MiB, which no report is").arg(LargestReportFile >> 20);
    if (status.st_size > LargestReportFile)
        return fail(tooLarge);
    // The size is only a hint: a file may grow while it is read, and some (in /proc) say 0.
    QByteArray text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(input.fd, chunk, sizeof chunk);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (text.size() + got > LargestReportFile)
            return fail(tooLarge);
        text.append(chunk, got);
    }
    return text;
}

std::optional<RunReport> LoadReportFile(const QString& file, ReportSource source, QString* error, bool* cannotRead)
{
    const auto text = ReadReportFile(file, source, error);
    if (cannotRead)
        *cannotRead = !text;
    if (!text)
        return std::nullopt;
    QString reason;
    auto report = RunReport::Parse(*text, &reason);
    if (!report)
        *error = QStringLiteral("%1: %2").arg(file, reason);
    return report;
}
