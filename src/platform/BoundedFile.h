#pragma once

// The one way a file from outside is opened and read (a map, an outline, a picture), no further than a bound.
//
// The file is opened once, without blocking (a pipe no one writes to is refused at once, not waited for), and
// judged by what was opened, never by its path again, which may meanwhile name something else: only a regular
// file is read; a pipe, a device, a folder, a socket or a file of the kernel's own (/proc, /sys) never is,
// whatever its name says (FileKind). Read whole, its stated size past the bound refuses it before a byte is read,
// and the read stops one byte past the bound, so a file that grows, or states less than it gives, is refused all
// the same. It is read in pieces, asking between two whether to stop. No allocation is sized by the file beyond
// the bound; one that fails is told as memory running out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Base64.h"
#include "platform/FileKind.h"

namespace velquine {

class BoundedFile {
public:
    // What is read between two questions whether to stop.
    static constexpr std::size_t piece = std::size_t(1) << 20;

    enum class Outcome {
        read,       // bytes holds the whole file
        unopenable, // it could not be opened or read: error says why
        notRegular, // kind says what it is
        tooLarge,   // it holds, or states, more than the bound
        noMemory,   // there is no memory for its bytes
        stopped,    // stop answered true
    };

    template <typename Container>
    struct ReadInto {
        Outcome outcome = Outcome::read;
        Container bytes;
        int error = 0;
        FileKind kind = FileKind::regular;
    };
    using Read = ReadInto<std::string>;

    // Opens the file at the path for reading (the descriptor is closed with this object).
    explicit BoundedFile(std::string path);
    ~BoundedFile();
    BoundedFile(const BoundedFile&) = delete;
    BoundedFile& operator=(const BoundedFile&) = delete;

    // The path it was opened by.
    const std::string& path() const { return path_; }
    // Whether it was opened and is a regular file, which alone is read.
    bool readable() const { return descriptor_ >= 0 && kind_ == FileKind::regular; }
    // Why it is not read, in the user's words; none when it is readable.
    std::optional<std::string> refusal() const;
    // A path that names the opened file itself (under /proc/self/fd), for readers that open files by name:
    // whatever the path it was opened by names meanwhile, they read what was judged. Valid while this object lives.
    std::string openedPath() const;

    // Reads it whole from its start, at most `most` bytes, on the calling thread; stop (when given) is asked
    // before each piece.
    Read read(std::int64_t most, const std::function<bool()>& stop = {}) const;
    // The same into bytes.
    ReadInto<Bytes> readBytes(std::int64_t most, const std::function<bool()>& stop = {}) const;
    // Its first bytes (fewer when it is shorter); none when it is not readable.
    std::optional<std::string> firstBytes(std::size_t count) const;

    // The file at the path read whole: BoundedFile(path).read(most, stop).
    static Read read(const std::string& path, std::int64_t most, const std::function<bool()>& stop = {});

private:
    template <typename Container>
    ReadInto<Container> readWhole(std::int64_t most, const std::function<bool()>& stop) const;

    std::string path_;
    int descriptor_ = -1;
    int error_ = 0;
    FileKind kind_ = FileKind::regular;
};

} // namespace velquine
