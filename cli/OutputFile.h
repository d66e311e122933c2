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
    // The file, created or emptied now; the reason when it cannot be written.
    static std::optional<std::string> Create(const std::string& path, std::unique_ptr<OutputFile>& opened);
    ~OutputFile();

    std::ostream& Stream();
    // Called before each write, such as a progress bar erasing itself from the same terminal.
    void BeforeWrite(std::function<void()> call);
    bool IsTerminal() const;
    // Writes what is buffered and closes; the reason when any write or the close failed.
    std::optional<std::string> Close();

private:
    class Buffer;
    OutputFile(int fd, std::string name);

    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};
