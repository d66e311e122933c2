/*
 * Reads files under /proc whole and picks single values out of their text. A file that cannot be
 * opened reads as empty, which the parsers turn into '\0' or -1.
 */
#include "ProcThreads.h"

#include <QDir>
#include <QFile>

namespace {

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(); // files of no size: read whole
}

} // namespace

QByteArray OwnThreadFile(pid_t thread, const char* name)
{
    return ReadWhole(QStringLiteral("/proc/self/task/%1/%2").arg(thread).arg(QLatin1String(name)));
}

char OwnThreadState(pid_t thread)
{
    // The name in parentheses may hold anything, a ')' too; the state follows the last one.
    const QByteArray stat = OwnThreadFile(thread, "stat");
    const qsizetype afterName = stat.lastIndexOf(')');
    // In "7 (a) b) S 1" the last ')' is followed by a space, so the state stands two bytes on.
    // Empty text gives an index of -1 and so '\0'.
    return afterName >= 0 && afterName + 2 < stat.size() ? stat[afterName + 2] : '\0';
}

int OwnThreadsInState(char state)
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += OwnThreadState(task.toInt()) == state;
    return count;
}

int ThreadCount(pid_t process)
{
    for (const QByteArray& line : ReadWhole(QStringLiteral("/proc/%1/status").arg(process)).split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}
