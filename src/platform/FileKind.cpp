#include "platform/FileKind.h"

#include <QObject>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace velquine {

std::optional<std::string> notAFileReason(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QObject::tr("There is no such file.").toStdString();
        const QString cause = QString::fromLocal8Bit(std::strerror(errno));
        return QObject::tr("It can not be looked at: %1.").arg(cause).toStdString();
    }
    if (S_ISREG(status.st_mode))
        return std::nullopt;
    if (S_ISDIR(status.st_mode))
        return QObject::tr("It is a folder, not a file.").toStdString();
    if (S_ISFIFO(status.st_mode))
        return QObject::tr("It is a pipe, not a file: a pipe is never read as a map.").toStdString();
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return QObject::tr("It is a device, not a file: a device is never read as a map.").toStdString();
    if (S_ISSOCK(status.st_mode))
        return QObject::tr("It is a socket, not a file: a socket is never read as a map.").toStdString();
    return QObject::tr("It is not a regular file.").toStdString();
}

} // namespace velquine
