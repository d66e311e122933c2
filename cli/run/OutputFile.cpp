/*
 * Puts a checked stream over a file descriptor. Text sent to Stream() gathers in an 8192-byte
 * chunk, and Drain() alone hands it to write(): when the chunk is full, on a flush and on Close().
 * The first errno met stays in the buffer until Close() turns it into a message. StandardOutput()
 * and Create() set the caller's pointer only on success. Close() keeps the text, whereas Discard()
 * drops the pending chunk and unlinks a file that Create() made.
 */
#include "OutputFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <streambuf>
#include <unistd.h>

namespace {

std::string CannotWrite(const std::string& name, int error)
{
    return "cannot write " + name + ": " + std::strerror(error);
}

} // namespace

class OutputFile::Buffer : public std::streambuf {
public:
    Buffer(int fd, std::string name)
        : fd_(fd)
        , name_(std::move(name))
    {
        setp(chunk_.data(), chunk_.data() + chunk_.size());
    }

    std::optional<std::string> Close()
    {
        Drain();
        // A write error kept earlier wins over the close error. With fd_ at -1 and the chunk
        // empty, the Close() in OutputFile's destructor has nothing left to do.
        if (fd_ >= 0 && close(fd_) != 0 && !error_)
            error_ = errno;
        fd_ = -1;
        if (error_)
            return CannotWrite(name_, error_);
        return std::nullopt;
    }

    int fd_;
    std::function<void()> beforeWrite_;
    bool emptyFirst_ = false; // an existing file, emptied at the first write

    void Abandon()
    {
        // Forgets the pending text, so that the destructor's Close() finds nothing to drain.
        setp(chunk_.data(), chunk_.data() + chunk_.size());
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

protected:
    int_type overflow(int_type c) override
    {
        Drain();
        // Drain() has just emptied the chunk, so there is room for c; an eof means there is no
        // character to store.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        // Success even after a failed write: the stream stays good and the reason comes out of
        // Close().
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        Drain();
        return 0;
    }

private:
    // After a failure the rest is dropped: its reason is the one to give, and a report with a gap in
    // it is worth nothing.
    void Drain()
    {
        const char* next = pbase();
        if (next != pptr() && !error_ && beforeWrite_)
            beforeWrite_();
        if (next != pptr() && !error_ && emptyFirst_) {
            // Cleared first, so that only one drain empties the file. A report of 10000 characters
            // drains 8192, then 1808, and the second must not cut off the first.
            emptyFirst_ = false;
            if (ftruncate(fd_, 0) != 0)
                error_ = errno;
        }
        while (next != pptr() && !error_) {
            // write() may take less than it was given: 5000 of 8192 bytes leaves 3192 for the next
            // round. EINTR only repeats the call.
            const ssize_t written = write(fd_, next, std::size_t(pptr() - next));
            if (written >= 0)
                next += written;
            else if (errno != EINTR)
                error_ = errno;
        }
        setp(chunk_.data(), chunk_.data() + chunk_.size());
    }

    std::string name_;
    int error_ = 0;
    std::array<char, 8192> chunk_{};
};

OutputFile::OutputFile(int fd, std::string name)
    : buffer_(std::make_unique<Buffer>(fd, std::move(name)))
    , stream_(buffer_.get())
{
}

OutputFile::~OutputFile()
{
    Close();
}

std::optional<std::string> OutputFile::StandardOutput(std::unique_ptr<OutputFile>& opened)
{
    if (fcntl(STDOUT_FILENO, F_GETFL) == -1)
        return CannotWrite("standard output", errno);
    opened.reset(new OutputFile(STDOUT_FILENO, "standard output"));
    return std::nullopt;
}

std::optional<std::string> OutputFile::Create(const std::string& path, std::unique_ptr<OutputFile>& opened)
{
    bool created = true;
    // O_EXCL makes the open fail on an existing path, which tells whether the file is ours to
    // remove in Discard(). The second open has no O_TRUNC, so the old contents survive until the
    // first drain.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return CannotWrite(path, errno);
    opened.reset(new OutputFile(fd, path));
    if (created)
        opened->createdPath_ = path;
    else {
        struct stat status {};
        // Only a regular file has contents to empty; a device such as /dev/full has none.
        opened->buffer_->emptyFirst_ = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    }
    return std::nullopt;
}

std::ostream& OutputFile::Stream()
{
    return stream_;
}

void OutputFile::BeforeWrite(std::function<void()> call)
{
    buffer_->beforeWrite_ = std::move(call);
}

bool OutputFile::IsTerminal() const
{
    return buffer_->fd_ >= 0 && isatty(buffer_->fd_);
}

std::optional<std::string> OutputFile::Close()
{
    return buffer_->Close();
}

void OutputFile::Discard()
{
    buffer_->Abandon();
    if (!createdPath_.empty())
        unlink(createdPath_.c_str());
    createdPath_.clear();
}
