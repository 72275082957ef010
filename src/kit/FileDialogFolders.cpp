/*
 * Chooses the folder a file dialog starts in and records where the user last chose a file, with
 * one settings key per kind. The recorded folder is skipped when it is the program's own folder or
 * lies inside it, and that check applies only after setOwnFolder has been given a non-empty
 * folder.
 */
#include "kit/FileDialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/UserDefaults.h"

namespace velquine {

namespace {

std::string keyFor(FileDialogFolders::Kind kind)
{
    return std::string(kind == FileDialogFolders::Kind::pictures ? FileDialogFolders::lastPictureKey
                                                                  : FileDialogFolders::lastUsedKey);
}

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// The program's own folder, with every link followed; empty while none is set.
QString& ownFolder()
{
    static QString folder;
    return folder;
}

// The folder's path with every link followed, or as it is written when it is not there.
QString followed(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned absolute path is
    // used instead.
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

} // namespace

QString FileDialogFolders::startFolder(const QString& preferred, Kind kind)
{
    if (isFolder(preferred))
        return preferred;
    const std::optional<std::string> stored = UserDefaults::standard().stringForKey(keyFor(kind));
    // Each fallback is taken only if it exists as a folder, so a stored folder deleted since is
    // passed over.
    if (const QString last = stored ? QString::fromStdString(*stored) : QString(); isFolder(last))
        return last;
    const QString desktop = QStandardPaths::writableLocation(kind == Kind::pictures ? QStandardPaths::PicturesLocation
                                                                                    : QStandardPaths::DocumentsLocation);
    return isFolder(desktop) ? desktop : QDir::homePath();
}

void FileDialogFolders::noteChosenFile(const QString& file, Kind kind)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (const QString own = ownFolder(); !own.isEmpty()) {
        const QString chosen = followed(folder);
        // Comparing against own plus a slash keeps a sibling such as /a/bc from matching /a/b; the
        // chosen folder is followed because the stored one is, so links cannot hide a match.
        if (chosen == own || chosen.startsWith(own + u'/'))
            return;
    }
    UserDefaults::standard().set(keyFor(kind), folder.toStdString());
}

void FileDialogFolders::setOwnFolder(const QString& folder)
{
    ownFolder() = folder.isEmpty() ? QString() : followed(folder);
}

} // namespace velquine
