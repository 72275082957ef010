#pragma once

// What a file opened from outside is, judged by the descriptor opened (never by its path again, which may
// meanwhile name something else), and what the user reads when it is not a file that may be read: one rule and
// one wording for every reader (maps, outlines, pictures).

#include <string>

namespace velquine {

enum class FileKind {
    regular,
    folder,
    pipe,
    device,
    socket,
    ofTheKernel, // a file of the kernel's own (/proc, /sys), which says it is regular and small while it gives
                 // what the kernel makes up
};

// What the file opened as the descriptor is.
FileKind fileKindOf(int descriptor);

// The sentence for a file that is not regular.
std::string notAFileReason(FileKind kind);
// The sentence for a file that could not be opened or read, by the system's error number.
std::string unreadableReason(int error);

} // namespace velquine
