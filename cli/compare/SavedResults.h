#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// This machine's saved runs: JSON reports under $XDG_DATA_HOME/zenthoral/results (~/.local/share where
// the variable is unset or not absolute, as the XDG base directories say).
QString ResultsDirectory();

// One run's save, begun before the run so that a folder that cannot take it costs no run: a temporary
// file in the results folder, given its dated name only once the whole report is in it. A save that
// fails, or one never kept, leaves nothing behind, never an empty or cut-short report.
class PendingSave {
public:
    PendingSave() = default;
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;
    ~PendingSave();

    // Makes the folder and the temporary file; the reason when it cannot.
    std::optional<std::string> Begin();
    // Writes the report and gives it a new name made of the date; the reason where that failed.
    std::optional<std::string> Keep(const std::string& json);

private:
    void Remove();

    int fd_ = -1;
    std::string temporary_;
};

// This host's saved runs, oldest first, and the saved files left out of them, each with its reason:
// one that is not a report (such as one cut short), a link to nothing, a copy of a run already there, and
// one that cannot be read at all (a FIFO, a device, a folder, a file this user may not read, one far too
// large to be a report). One stray file costs only itself: the runs beside it are still the history.
struct SavedHistory {
    QStringList files;
    QStringList skipped; // "file: reason"
};
// nullopt, with the folder named in error, where the results folder is there but cannot be listed.
std::optional<SavedHistory> LoadHistory(const QString& host, QString* error);
