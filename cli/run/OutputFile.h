#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

// A report's destination, standard output or a file, as a stream whose every write is checked: the
// first failure is kept with its reason, and what follows it is dropped, so that the end of the run
// can say what was lost. The standard library's streams keep only a flag, and standard output's
// failure would come to light, if at all, when the process exits.
class OutputFile {
public:
    // Standard output; the reason when it is closed.
    static std::optional<std::string> StandardOutput(std::unique_ptr<OutputFile>& opened);
    // The file, opened for writing now, so that one that cannot be written is known before the run; an
    // existing file is emptied only when the first write comes. The reason when it cannot be written.
    static std::optional<std::string> Create(const std::string& path, std::unique_ptr<OutputFile>& opened);
    ~OutputFile();

    std::ostream& Stream();
    // Called before each write, such as a progress bar erasing itself from the same terminal.
    void BeforeWrite(std::function<void()> call);
    bool IsTerminal() const;
    // Writes what is buffered and closes; the reason when any write or the close failed.
    std::optional<std::string> Close();
    // Closes without writing: a file that existed is left as it was, one made by Create is removed.
    void Discard();

private:
    class Buffer;
    OutputFile(int fd, std::string name);

    std::string createdPath_; // the file Create made, to be removed when discarded

    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};
