#pragma once

// The one way a file opened as an outline (plain text, Markdown, RTF, Word, OPML) is read, before any reader sees
// its bytes: as a BoundedFile, no larger than one bound for every kind, and refused with a sentence for the user
// when it is no regular file (FileKind) or is larger; std::bad_alloc when memory cannot take it. The user may
// cancel the read.

#include <cstdint>
#include <optional>
#include <string>

namespace velquine {

class BoundedFile;

class OutlineFile {
public:
    // The most an outline file may hold: ample for any outline written or exported (a one-line text of this
    // size is a title no one reads), and what its readers can hold several times over.
    static constexpr std::int64_t largest = std::int64_t(64) << 20;

    // The file's bytes, or none when it cannot be opened or read, *error then the system's reason (an errno
    // value). Throws TextError with the reason for the user when it is not a regular file or holds more than
    // `most` bytes, std::bad_alloc when there is no memory for them, and LongWork::Cancelled when the user
    // cancels the work that reads it.
    static std::optional<std::string> read(const std::string& path, int* error, std::int64_t most = largest);
    // The same of a file opened already; one that cannot be read is refused with the reason for the user.
    static std::string read(const BoundedFile& file, std::int64_t most = largest);

    // The reason for the user.
    static std::string tooLarge(std::int64_t most = largest);
};

} // namespace velquine
