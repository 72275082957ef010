#pragma once

// A file from outside read whole into memory, no further than a bound (the files imported as outlines).
//
// Only a regular file is read: a pipe, a device, a folder, a socket or a file of the kernel's own (/proc, /sys)
// never is, whatever its name says. The file is opened without blocking, so a pipe no one writes to is refused at
// once, and judged by what was opened (never by its path again): its stated size past the bound refuses it before
// a byte is read, and the read stops one byte past the bound, so a file that grows, or states less than it gives,
// is refused all the same. It is read in pieces, asking between two whether to stop. No allocation is sized by the
// file beyond the bound, and one that fails refuses the file as too large instead of throwing.

#include <cstdint>
#include <functional>
#include <string>

namespace velquine {

class BoundedFile {
public:
    // What is read between two questions whether to stop.
    static constexpr std::size_t piece = std::size_t(1) << 20;

    // What the opened file is.
    enum class Kind { regular, folder, pipe, device, socket, ofTheKernel };

    enum class Outcome {
        read,       // bytes holds the whole file
        unopenable, // it could not be opened or read: error says why
        notRegular, // kind says what it is
        tooLarge,   // it holds, or states, more than the bound; or there is no memory for its bytes
        stopped,    // stop answered true
    };

    struct Read {
        Outcome outcome = Outcome::read;
        std::string bytes;
        int error = 0;
        Kind kind = Kind::regular;
    };

    // Reads the file at the path whole, at most `most` bytes, on the calling thread; stop (when given) is asked
    // before each piece.
    static Read read(const std::string& path, std::int64_t most, const std::function<bool()>& stop = {});

    // What a file opened as the descriptor is, judged by the descriptor alone.
    static Kind kindOf(int descriptor);
};

} // namespace velquine
