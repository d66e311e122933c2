#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The program's one checked write: all of text to the descriptor, again after a write a signal cut
// short. The reason, naming the output, where any of it failed.
std::optional<QString> WriteAll(int fd, const QByteArray& text, const QString& name);

// Whether a file named by --out may receive a report: it must be named, and be neither the file standard
// output already goes to (one report would overwrite the other, as `--out=f > f` does), nor one of the
// inputs (a comparison page written over a report it read), nor a file in savedRuns, the folder --save
// keeps the runs in (a saved run overwritten, or a page the history would then read as a run). Files are
// the same when their device and inode are, whatever the path: /dev/stdout, /proc/self/fd/1, a hard link.
// The reason when it may not.
std::optional<QString> RefusedOutput(const QString& path, const QStringList& inputs, const QString& savedRuns);

// Where a report goes: standard output, and the --out file where one is named. Both are checked before
// anything is measured or read, so that an output that cannot be written costs no run; the file is made
// then, or opened where it exists, and an existing one keeps what it holds until the report is whole.
// A regular file gets the report through a temporary file beside it that then takes its name, so that
// it holds the whole report or what it held before, never part of one (only where its folder takes no
// new file is the file itself rewritten); a device or a FIFO is written as it is. Nothing that was made
// is left behind by a run or a comparison that writes no report.
class Outputs {
public:
    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs();

    // The reason where standard output is closed.
    static std::optional<QString> CheckStandardOutput();
    static std::optional<QString> WriteStandardOutput(const QByteArray& text);

    // The reason where the file cannot be made or written.
    std::optional<QString> OpenFile(const QString& path);
    bool HasFile() const { return fd_ >= 0; }
    // The whole text into the file; the reason where any of it failed, and the file is then as it was.
    std::optional<QString> WriteFile(const QByteArray& text);
    // No report: a file that existed is left as it was, one made by OpenFile is removed.
    void Discard();

    // From a signal handler, with calls a handler may make only: removes the file OpenFile made and a
    // temporary file half written, so that a program ended by a signal leaves no page and no piece of one.
    static void RemoveUnwrittenOnSignal();

private:
    int fd_ = -1;
    QString path_;
    bool regular_ = false;
};
