#pragma once

// The path a file URL names (a file dropped from a file manager), byte for byte. QUrl::toLocalFile() decodes the
// URL's %XX as UTF-8 text and replaces a byte that is not, so that a name in another encoding (Latin-1 from an old
// archive or a network share) would name another file.

#include <string>

#include <QUrl>

namespace velquine {

// The local file's path, as toLocalFile() gives it (a host as "//host" before the path), with its own bytes.
std::string localFilePath(const QUrl& url);

} // namespace velquine
