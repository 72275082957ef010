#pragma once

// What a path names when it is not a file a document can be read from, told as the user would say it.

#include <optional>
#include <string>

namespace velquine {

// Nothing when the path names a regular file (through any links); else a sentence saying what it names
// instead: nothing at all, a folder, a pipe, a device or a socket, or why it could not be looked at.
std::optional<std::string> notAFileReason(const std::string& path);

} // namespace velquine
