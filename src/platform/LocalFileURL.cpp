/*
 * Builds a local path from a file URL by percent-decoding its encoded path to raw bytes, prefixing
 * any host as "//host".
 */
#include "platform/LocalFileURL.h"

#include <QByteArray>

namespace velquine {

std::string localFilePath(const QUrl& url)
{
    std::string path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (const QString host = url.host(); !host.isEmpty())
        path = "//" + host.toStdString() + path;
    return path;
}

} // namespace velquine
