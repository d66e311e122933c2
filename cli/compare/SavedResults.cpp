#include "SavedResults.h"

#include "cli/compare/History.h"
#include "cli/report/ReportFile.h"
#include "cli/writers/Outputs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace {

// A saved run's name: the time it ended, then a number where two ended in one millisecond (IsSavedName).
constexpr const char* SavedNameDate = "yyyyMMdd'T'HHmmsszzz'Z'";

// Gives the file the new name unless a file has it. renameat2's RENAME_NOREPLACE is refused by some
// file systems (NFS, SMB: EINVAL) and old kernels (ENOSYS); a hard link, then, fails as it would where
// the name is taken (EEXIST).
bool RenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (link(from, to) != 0)
        return false;
    unlink(from);
    return true;
}

} // namespace

QString ResultsDirectory()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/zenthoral/results");
}

PendingSave::~PendingSave()
{
    Remove();
}

void PendingSave::Remove()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
}

std::optional<std::string> PendingSave::Begin()
{
    const QString directory = ResultsDirectory();
    if (!QDir().mkpath(directory))
        return "cannot save the report: cannot make " + directory.toStdString();
    // Hidden and without .json, so that the history never reads a save in progress.
    std::string name = QFile::encodeName(directory).toStdString() + "/.saving-XXXXXX";
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        return "cannot save the report in " + directory.toStdString() + ": " + std::strerror(errno);
    temporary_ = name;
    // As any new file: mkostemp makes it private.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    return std::nullopt;
}

std::optional<std::string> PendingSave::Keep(const std::string& json)
{
    const QString directory = ResultsDirectory();
    const auto fail = [&](const std::string& what) {
        const int error = errno;
        Remove();
        return "cannot save the report " + what + ": " + std::strerror(error);
    };
    if (WriteAll(fd_, QByteArray::fromStdString(json), directory))
        return fail("in " + directory.toStdString());
    // On disk before it has its name, so that a saved name never holds less than the whole report.
    if (fsync(fd_) != 0 || close(std::exchange(fd_, -1)) != 0)
        return fail("in " + directory.toStdString());
    const QString stem = directory + QLatin1Char('/') + QDateTime::currentDateTimeUtc().toString(QLatin1String(SavedNameDate));
    // Named by the time to the millisecond, so that names sort as the runs ended; two runs within one
    // millisecond keep both, the second under the next free name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = stem + (attempt ? QStringLiteral("-%1").arg(attempt) : QString()) + QStringLiteral(".json");
        if (RenameNoReplace(temporary_.c_str(), QFile::encodeName(name).constData())) {
            temporary_.clear();
            return std::nullopt;
        }
        if (errno != EEXIST)
            return fail("as " + name.toStdString());
    }
    Remove();
    return "cannot save the report: no free name under " + directory.toStdString();
}

namespace {

bool IsSavedName(const QString& file)
{
    static const QRegularExpression saved(QStringLiteral("^\\d{8}T\\d{9}Z(-\\d+)?\\.json$"));
    return saved.match(QFileInfo(file).fileName()).hasMatch();
}

// nullopt where the folder is there and cannot be listed: "no saved runs" would be untrue.
std::optional<QStringList> SavedResultFiles(QString* error)
{
    const QDir directory(ResultsDirectory());
    if (DIR* listing = opendir(QFile::encodeName(directory.path()).constData()))
        closedir(listing);
    else if (errno != ENOENT) {
        *error = QStringLiteral("cannot read %1: %2").arg(directory.path(), QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    QStringList files;
    // FIFOs, devices, sockets and folders too, so that one there is named rather than passed over.
    for (const QString& name :
         directory.entryList({QStringLiteral("*.json")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        files << directory.filePath(name);
    return files;
}

} // namespace

std::optional<SavedHistory> LoadHistory(const QString& host, QString* error)
{
    struct Saved {
        QString file;
        RunReport report;
    };
    auto listed = SavedResultFiles(error);
    if (!listed)
        return std::nullopt;
    QStringList files = std::move(*listed);
    // Of two files that hold the same run, the one kept is the one a save named ("… (copy).json" is not).
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return IsSavedName(a) && !IsSavedName(b); });
    SavedHistory history;
    std::vector<Saved> saved;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (info.isSymLink() && !info.exists()) {
            history.skipped << QStringLiteral("%1: a link to %2, which does not exist").arg(file, info.symLinkTarget());
            continue;
        }
        QString reason;
        auto report = LoadReportFile(file, ReportSource::InFolder, &reason);
        if (!report) {
            history.skipped << reason;
            continue;
        }
        if (report->Host() != host)
            continue;
        const auto same = std::find_if(saved.begin(), saved.end(),
                                       [&report](const Saved& earlier) { return earlier.report.Raw() == report->Raw(); });
        if (same != saved.end()) {
            history.skipped << SameRun(file, same->file);
            continue;
        }
        saved.push_back({file, std::move(*report)});
    }
    // In the order the runs ran, whatever the time zone each was saved in.
    std::vector<DatedRun> dated;
    for (const Saved& run : saved)
        dated.push_back(Dated(run.report, run.file));
    OrderByInstant(dated);
    for (const DatedRun& run : dated)
        history.files << run.file;
    history.skipped.sort();
    return history;
}
