#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Whether a file named by --out may receive a report: it must be named, and be neither the file standard
// output already goes to (one report would overwrite the other, as `--out=f > f` does) nor one of the
// inputs (a comparison page written over a report it read). Files are the same when their device and
// inode are, whatever the path: /dev/stdout, /proc/self/fd/1, a hard link. The reason when it may not.
std::optional<QString> RefusedOutput(const QString& path, const QStringList& inputs = {});
