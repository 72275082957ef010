#pragma once

// What a start of the program hands to the program already running (StartHandOver): the files it names, the
// launcher's startup notification id and the X server time of the user's gesture, and the bytes that carry them
// over the socket.
//
// The bytes come from outside the running program: the reader bounds every length (the number of files, the bytes
// of each path and of the id) and takes a path byte for byte (a name that is not UTF-8 text is a name as any other)
// but only as a whole absolute path without a NUL. Little-endian 32-bit numbers:
//   "VQS1", user time, id length, id bytes, file count, then each file's length and bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velquine {

struct StartRequest {
    // At most this many files a request; a start naming more hands them over in several.
    static constexpr std::size_t maximumPaths = 256;
    // The longest path the kernel takes (PATH_MAX less its NUL).
    static constexpr std::size_t maximumPathBytes = 4095;
    static constexpr std::size_t maximumStartupIdBytes = 1024;
    // The most bytes a request takes.
    static constexpr std::size_t maximumBytes = 20 + maximumStartupIdBytes + maximumPaths * (4 + maximumPathBytes);

    // Absolute paths, byte for byte.
    std::vector<std::string> paths = {};
    // DESKTOP_STARTUP_ID of the start: empty when it was not started with startup notification.
    std::string startupId = {};
    // The X server time of the gesture that made the start; 0 when not known.
    std::uint32_t userTime = 0;

    bool operator==(const StartRequest&) const = default;

    // Whether each length is within its bound, each path absolute and free of NUL, and the id printable text.
    bool fits() const;
    // The request's bytes; only for one that fits.
    std::string bytes() const;

    // Reads a request from the start of the bytes received so far.
    enum class Read { incomplete, complete, refused };
    static Read read(const std::string& received, StartRequest* request);

    // The time a startup notification id states (its "_TIME" part), else 0.
    static std::uint32_t timeOfStartupId(const std::string& startupId);
};

} // namespace velquine
