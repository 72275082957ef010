/*
 * Sorts an opened descriptor by what fstat reports, mapping any non-regular type that is not a
 * folder, pipe or socket to device, and checks a regular file's filesystem against kernel-made
 * ones. The reason functions turn a kind or an error number into the sentence shown to the user.
 */
#include "platform/FileKind.h"

#include <QObject>

#include <cerrno>
#include <cstring>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace velquine {

namespace {

// A failed fstatfs answers true, so a file whose filesystem cannot be told is treated as the
// kernel's.
bool ofTheKernel(int descriptor)
{
    struct statfs system{};
    if (::fstatfs(descriptor, &system) != 0)
        return true;
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

FileKind fileKindOf(int descriptor)
{
    struct stat status{};
    // A failed fstat also gives ofTheKernel, so the caller refuses the file.
    if (::fstat(descriptor, &status) != 0)
        return FileKind::ofTheKernel;
    if (S_ISDIR(status.st_mode))
        return FileKind::folder;
    if (S_ISFIFO(status.st_mode))
        return FileKind::pipe;
    if (S_ISSOCK(status.st_mode))
        return FileKind::socket;
    if (!S_ISREG(status.st_mode))
        return FileKind::device;
    return ofTheKernel(descriptor) ? FileKind::ofTheKernel : FileKind::regular;
}

std::string notAFileReason(FileKind kind)
{
    switch (kind) {
    case FileKind::folder:
        return QObject::tr("It is a folder, not a file.").toStdString();
    case FileKind::pipe:
        return QObject::tr("It is a pipe, not a file.").toStdString();
    case FileKind::device:
        return QObject::tr("It is a device, not a file.").toStdString();
    case FileKind::socket:
        return QObject::tr("It is a socket, not a file.").toStdString();
    case FileKind::ofTheKernel:
    // Both fall through to the made-up-file sentence, regular included.
    case FileKind::regular:
        break;
    }
    return QObject::tr("It is a file the system makes up as it is read, not one that is kept.").toStdString();
}

std::string unreadableReason(int error)
{
    // A missing file and a path through a non-folder read alike.
    if (error == ENOENT || error == ENOTDIR)
        return QObject::tr("There is no such file.").toStdString();
    return QObject::tr("It could not be read: %1.").arg(QString::fromLocal8Bit(std::strerror(error))).toStdString();
}

} // namespace velquine
