// The walk over an archive's entries, one step per kind of entry: files, folders and links.
//
// Nothing is created outside the destination: every folder on the way to an item is created one component at a
// time and its real path must stay inside the real destination; files are opened without following a link in
// their last component. Links are tested when they are made and all of them again at the end, since a later
// link can turn an earlier one into a way out (x -> "y/..", then y -> ".").

#include "files/QXZipArchiveExtraction.h"

#include "files/QXZipArchiveInternal.h"
#include "base/Descriptors.h"
#include "base/Utf8.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace velquine {

namespace qxzip {

namespace {

// One buffer of 1 << 20 = 1,048,576 bytes is shared by every read in the walk: decompressed
// chunks, stored data copied with pread, and link targets.
constexpr std::size_t kReadBufferSize = 1 << 20;
// Longer link targets than any system accepts are not links this program makes.
constexpr std::size_t kMaximumLinkTarget = PATH_MAX - 1;

// Copies minizip's entry header into the fixed-width QXZipEntryInfo that the delegate and the
// progress handler receive, casting each field to the width of the zip header field it came from.
QXZipEntryInfo entryInfoFrom(const unz_file_info64& info)
{
    QXZipEntryInfo out;
    out.versionMadeBy = static_cast<std::uint16_t>(info.version);
    out.versionNeeded = static_cast<std::uint16_t>(info.version_needed);
    out.flag = static_cast<std::uint16_t>(info.flag);
    out.compressionMethod = static_cast<std::uint16_t>(info.compression_method);
    out.dosDate = static_cast<std::uint32_t>(info.dosDate);
    out.crc = static_cast<std::uint32_t>(info.crc);
    out.compressedSize = info.compressed_size;
    out.uncompressedSize = info.uncompressed_size;
    out.nameLength = static_cast<std::uint16_t>(info.size_filename);
    out.internalAttributes = static_cast<std::uint16_t>(info.internal_fa);
    out.externalAttributes = static_cast<std::uint32_t>(info.external_fa);
    return out;
}

// When pathComponents gives "/" as the first part of an absolute name, that part is dropped, so
// "/a/b" yields {"a", "b"} and is placed under the destination like any relative name.
std::vector<std::string> nameComponents(const std::string& name)
{
    std::vector<std::string> parts = qxzip::pathComponents(name);
    if (!parts.empty() && parts.front() == "/")
        parts.erase(parts.begin());
    return parts;
}

// Only the modification time is set, because UTIME_OMIT leaves the access time alone.
// AT_SYMLINK_NOFOLLOW means a link's own time is set, never its target's. Fractions are cut by the
// cast, so 1.7 becomes 1. errno is left as utimensat set it, and setFolderDates reads it.
void setModificationDate(const std::string& path, double seconds, bool& failed)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    failed = ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0;
}

std::string errnoText(int number)
{
    return std::strerror(number);
}

} // namespace

// archiveFd_ is opened lazily by storedDataOffset, and only when a stored entry is copied
// directly.
Extraction::~Extraction()
{
    if (archiveFd_ >= 0)
        ::close(archiveFd_);
}

// If unzOpen64 cannot open the archive, the walk still goes on when isEmptyZipArchive accepts it;
// uf_ then stays null and start reports the end of the list at once. Each entry passes openEntry,
// then placeEntry, then makeLink or writeFile, then closeEntry. A folder needs nothing past
// placeEntry. Errors are kept in members and only turned into the out parameter at the end.
bool Extraction::run(std::optional<QXZipArchiveError>& error)
{
    UnzipHandle zip(unzOpen64(archivePath_.c_str()));
    if (!zip && !qxzip::isEmptyZipArchive(archivePath_)) {
        error = zipError(-1, "failed to open zip file");
        return false;
    }
    uf_ = static_cast<unzFile>(zip.get()); // none for an archive without entries
    int result = UNZ_OK;
    if (!start(result, error))
        return false;
    while (result != UNZ_END_OF_LIST_OF_FILE) {
        Entry entry;
        Step step = openEntry(result, entry);
        if (step == Step::extract)
            step = placeEntry(entry);
        if (step == Step::extract)
            step = entry.isLink ? makeLink(entry) : entry.isFolder ? Step::extract : writeFile(entry);
        // A skipped entry is closed and passed over without the did-unzip delegate call or the
        // progress handler. openEntry checks the result of unzGoToNextFile on the next pass.
        if (step == Step::skip) {
            unzCloseCurrentFile(uf_);
            result = unzGoToNextFile(uf_);
            continue;
        }
        // closeEntry returns false after a CRC error or once an earlier step has cleared success_,
        // so the walk ends there.
        if (step == Step::stop || !closeEntry(entry, result))
            break;
    }
    // The archive handle is closed before finish runs, and uf_ is cleared so nothing in finish can
    // reach the closed handle.
    zip.reset();
    uf_ = nullptr;
    finish();
    // Only one error is reported. An error from a step wins over a CRC failure, and on success any
    // error held by the caller is cleared.
    if (unzippingError_)
        error = unzippingError_;
    else if (crcFailed_)
        error = zipError(-3, "crc check failed for file");
    else
        error.reset();
    return success_;
}

// size_ is 0 when stat fails. Without a handle, global stays zeroed, so both counts are 0 and
// result is the end of the list, and the loop in run never starts. refuseOversize runs before any
// file is written.
bool Extraction::start(int& result, std::optional<QXZipArchiveError>& error)
{
    struct stat archiveStatus {};
    size_ = ::stat(archivePath_.c_str(), &archiveStatus) == 0 ? static_cast<std::uint64_t>(archiveStatus.st_size) : 0;
    unz_global_info64 global{};
    if (uf_)
        unzGetGlobalInfo64(uf_, &global);
    archiveInfo_.numberOfEntries = global.number_entry;
    archiveInfo_.commentSize = static_cast<std::uint32_t>(global.size_comment);
    total_ = static_cast<long>(global.number_entry);

    result = uf_ ? qxzip::goToFirstEntry(uf_) : UNZ_END_OF_LIST_OF_FILE;
    if (result != UNZ_OK && result != UNZ_END_OF_LIST_OF_FILE) {
        error = zipError(-2, "failed to open first file in zip file");
        return false;
    }
    if (uf_ && result == UNZ_OK) {
        if (auto refused = refuseOversize(uf_, size_)) {
            error = refused;
            return false;
        }
    }
    buffer_.assign(kReadBufferSize, 0);
    if (delegate_) {
        delegate_->zipArchiveWillUnzipArchiveAtPath(archivePath_, archiveInfo_);
        delegate_->zipArchiveProgressEvent(0, size_);
    }
    return true;
}

// Returning Step::stop lets callers write "return stop(...)". closeCurrent is false in openEntry
// because no entry is open there when it fails.
Extraction::Step Extraction::stop(QXZipArchiveError error, bool closeCurrent)
{
    unzippingError_ = std::move(error);
    if (closeCurrent)
        unzCloseCurrentFile(uf_);
    success_ = false;
    return Step::stop;
}

// entryNumber_ counts only entries that opened. A delegate that declines one entry cancels the
// whole extraction, and cancelled_ then keeps finish from sending the last progress event.
// position_ grows by the compressed size before any data is written, so progress counts entries
// reached, not bytes done.
Extraction::Step Extraction::openEntry(int result, Entry& entry)
{
    // A central directory that breaks off is a damaged archive, not a complete one.
    if (result != UNZ_OK || unzGetCurrentFileInfo64(uf_, &entry.info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return stop(zipError(-3, "failed to retrieve info for file"), false);
    // Encrypted entries cannot be read with this zip library; the password is needed for none of the others.
    if ((entry.info.flag & 1) != 0 || unzOpenCurrentFile(uf_) != UNZ_OK)
        return stop(zipError(-2, "failed to open file in zip file"), false);
    // Sizes past 4 GB are kept in the zip64 extra field, which minizip 1.x leaves unread.
    qxzip::readZip64Sizes(uf_, entry.info);
    entry.entryInfo = entryInfoFrom(entry.info);
    ++entryNumber_;
    if (delegate_) {
        if (!delegate_->zipArchiveShouldUnzipFileAtIndex(entryNumber_, total_, archivePath_, entry.entryInfo)) {
            cancelled_ = true;
            success_ = false;
            return Step::stop;
        }
        delegate_->zipArchiveWillUnzipFileAtIndex(entryNumber_, total_, archivePath_, entry.entryInfo);
    }
    position_ += entry.info.compressed_size;
    if (delegate_)
        delegate_->zipArchiveProgressEvent(position_, size_);

    unz_file_info64& info = entry.info;
    // The buffer is one byte longer than the name and zero-filled, so the name read into it always
    // ends in a NUL. The second info call overwrites info, which is why the zip64 sizes are read
    // again right after it.
    std::vector<char> storedName(info.size_filename + 1, 0);
    unzGetCurrentFileInfo64(uf_, &info, storedName.data(), static_cast<uLong>(storedName.size()), nullptr, 0,
                            nullptr, 0);
    qxzip::readZip64Sizes(uf_, info);
    // Per the zip format, a high byte of 3 in "version made by" marks a Unix host, and the top
    // four bits of external_fa carry the file type. For example, version 0x031E with external_fa
    // 0xA1FF0000 gives 3 and 0xA, which is a symbolic link.
    entry.isLink = ((info.version >> 8) & 0xFF) == 3 && (info.external_fa >> 28) == 0xA;
    std::optional<std::string> name =
        qxzip::extractedName(storedName.data(), static_cast<std::uint16_t>(info.version),
                             static_cast<std::uint16_t>(info.flag), info.size_filename, entryNumber_);
    // Names that extractedName rejects, and every name but only_ when it is set, are skipped
    // without error.
    if (!name || (only_ && *name != *only_))
        return Step::skip;
    const std::size_t storedLength = std::strlen(storedName.data());
    // The folder test uses the stored name up to its first NUL, so a trailing "/" or "\" in the
    // raw name decides it, whatever extractedName made of it.
    entry.isFolder = storedLength > 0
        && (storedName[storedLength - 1] == '/' || storedName[storedLength - 1] == '\\');
    entry.name = std::move(*name);
    entry.fullPath = destination_ + "/" + entry.name;
    entry.components = nameComponents(entry.name);
    return Step::extract;
}

// Dates are recorded now and set in setFolderDates after every entry is written, because writing
// into a folder changes its modification time. parentKey joins the components of the folder that
// holds the record. For "a/b/c.txt" it is "a/b"; for a name ending in "/" it is all of the
// components. It must match the keys in knownFolders_.
void Extraction::recordDate(const Entry& entry)
{
    const std::vector<std::string>& components = entry.components;
    const std::size_t parentCount = entry.name.back() == '/' ? components.size()
                                                             : (components.empty() ? 0 : components.size() - 1);
    std::string parentKey;
    for (std::size_t i = 0; i < parentCount; ++i)
        parentKey += (i ? "/" : "") + components[i];
    directoryDates_.push_back({entry.fullPath,
                               QXZipArchive::dateWithMSDOSFormat(static_cast<std::uint32_t>(entry.info.dosDate)),
                               std::move(parentKey)});
}

// A folder entry creates all of its components; a file or link creates all but the last. Only
// outOfSpace, noDestination and escapes stop the walk. failed is only logged: hasLeaf is then
// false, so writeFile gets ENOENT, logs it and goes on to the next entry.
Extraction::Step Extraction::placeEntry(Entry& entry)
{
    if (preserveAttributes_)
        recordDate(entry);
    // The folder that holds the item (or the folder entry itself), created inside the destination.
    const std::vector<std::string>& components = entry.components;
    const std::size_t folderCount =
        entry.isFolder ? components.size() : (components.empty() ? 0 : components.size() - 1);
    entry.folder = makeFolders(components, folderCount);
    const Folder& folder = entry.folder;
    if (folder.placement == Placement::outOfSpace)
        return stop(QXZipArchiveError(kQXZipFileErrorDomain, 640,
                                      "The folder could not be created: there is not enough space."));
    if (folder.placement == Placement::noDestination) {
        // Nothing can be extracted at all: that is no success.
        const std::string message = "The destination folder cannot be used: " + errnoText(folder.number);
        qxzip::log(message);
        return stop(QXZipArchiveError(kQXZipSystemErrorDomain, folder.number, message));
    }
    if (folder.placement == Placement::escapes) {
        const std::string message =
            "Symlink escapes target directory \"~" + entry.name + " -> " + folder.realPath + "\"";
        qxzip::log(message);
        return stop(zipError(-7, message));
    }
    if (folder.placement == Placement::failed)
        qxzip::log("Error: " + errnoText(folder.number));

    entry.hasLeaf = !entry.isFolder && !components.empty() && folder.placement == Placement::ok;
    // The item path is built on the real path that makeFolders resolved, not on the textual
    // fullPath. lstat then tests the item without following a link.
    entry.itemPath = entry.hasLeaf ? joinPath(folder.realPath, components.back()) : folder.realPath;
    entry.itemExists = folder.placement == Placement::ok && ::lstat(entry.itemPath.c_str(), &entry.existing) == 0;
    if (entry.itemExists && !entry.isFolder && !overwrite_) {
        // The existing item stays as it was, its date included.
        if (preserveAttributes_)
            directoryDates_.pop_back();
        return Step::skip;
    }
    return Step::extract;
}

// The result is -1 with EISDIR when there is nothing to write: a folder entry, or a name with no
// components that resolves to the destination itself. It is ENOENT when the folders could not be
// made. An existing link is reached here only with overwrite on. knownFolders_ is cleared after
// the unlink because cached folder resolutions may no longer hold. O_NOFOLLOW makes open fail if a
// link appears at the leaf anyway. The mode 0666 is reduced by the umask, and setFileAttributes
// may set it later.
int Extraction::openItemFile(const Entry& entry, int& openError)
{
    openError = ENOENT;
    if (!entry.hasLeaf) {
        if (entry.isFolder || entry.folder.placement == Placement::ok)
            openError = EISDIR;
        return -1;
    }
    if (entry.itemExists && S_ISLNK(entry.existing.st_mode)) {
        ::unlink(entry.itemPath.c_str()); // replace the link itself, never write through it
        knownFolders_.clear();
    }
    const int fd = ::open(entry.itemPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    openError = errno;
    return fd;
}

// For an entry that is not copied directly, the first chunk is read before the output file is
// opened, so a failing read stops the walk without creating or truncating anything. Other open
// errors are logged and the entry is passed over. Only EMFILE and ENOSPC, which would hit the
// following entries too, stop the walk.
Extraction::Step Extraction::writeFile(const Entry& entry)
{
    const std::optional<std::uint64_t> stored = storedDataOffset(entry);
    int count = 0;
    if (!stored) {
        count = unzReadCurrentFile(uf_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
        if (count < 0)
            return stop(zipError(-4, "failed to read contents of file entry"));
    }
    int openError = 0;
    const int fd = openItemFile(entry, openError);
    if (fd < 0) {
        if (openError == EISDIR)
            return Step::extract;
        qxzip::log("Failed to open file on unzipping.(" + errnoText(openError) + ")");
        if (openError == EMFILE || openError == ENOSPC)
            return stop(QXZipArchiveError(kQXZipSystemErrorDomain, openError, errnoText(openError)));
        return Step::extract;
    }
    if (stored)
        copyStored(entry, fd, *stored);
    else
        copyContents(entry, fd, count);
    if (::close(fd) != 0 && success_)
        failedWrite();
    // A nested archive that was expanded has been deleted, so attributes are set only on a file
    // that is still there.
    if (success_ && !expandNestedArchive(entry) && preserveAttributes_)
        setFileAttributes(entry);
    return Step::extract;
}

// Used for both a short write and a failed close; callers return right after it.
void Extraction::failedWrite()
{
    const std::string message = "Failed to write file (check your free space)";
    qxzip::log(message);
    unzippingError_ = zipError(kQXZipErrorFailedToWriteFile, message);
    success_ = false;
}

// count holds the bytes already in buffer_ from the first read in writeFile. The running total is
// checked before each write, so no more than the declared size ever reaches the disk. With a
// declared size of 100 and a first chunk of 150, nothing is written. A negative count records the
// error and ends the loop; 0 ends it at the end of the entry.
void Extraction::copyContents(const Entry& entry, int fd, int count)
{
    std::uint64_t written = 0;
    while (count > 0) {
        written += static_cast<std::uint64_t>(count);
        if (written > entry.info.uncompressed_size) {
            const std::string message = "An entry holds more than the " + std::to_string(entry.info.uncompressed_size)
                + " bytes it declares: \"" + entry.name + "\"";
            qxzip::log(message);
            unzippingError_ = zipError(kQXZipErrorPayloadTooLarge, message);
            success_ = false;
            return;
        }
        if (!writeFully(fd, buffer_.data(), static_cast<std::size_t>(count))) {
            failedWrite();
            return;
        }
        count = unzReadCurrentFile(uf_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
        if (count < 0) {
            unzippingError_ = zipError(-4, "failed to read contents of file entry");
            success_ = false;
        }
    }
}

// Only stored entries (method 0) whose two sizes agree are copied directly. The bounds test is
// written as "size > size_ - offset" so it cannot overflow. With size_ 1000, offset 900 and a size
// of 200, 200 > 100 fails, and the entry goes through the zip library instead. The archive
// descriptor is opened once and reused for later entries; if opening fails, the entry falls back
// too.
std::optional<std::uint64_t> Extraction::storedDataOffset(const Entry& entry)
{
    const unz_file_info64& info = entry.info;
    if (info.compression_method != 0 || info.compressed_size != info.uncompressed_size)
        return std::nullopt;
    const std::uint64_t offset = unzGetCurrentFileZStreamPos64(uf_);
    if (offset == 0 || offset > size_ || info.uncompressed_size > size_ - offset)
        return std::nullopt;
    if (archiveFd_ < 0)
        archiveFd_ = ::open(archivePath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (archiveFd_ < 0)
        return std::nullopt;
    return offset;
}

// pread reads at absolute offsets, so minizip's own read position is untouched. The checksum is
// computed here with zlib because the zip library never sees these bytes. A 2.5 MiB entry is read
// in pieces of 1 MiB, 1 MiB and 0.5 MiB. A read of 0 (the archive ended early) is treated like an
// error; EINTR is retried.
void Extraction::copyStored(const Entry& entry, int fd, std::uint64_t offset)
{
    std::uint64_t left = entry.info.uncompressed_size;
    uLong crc = crc32(0L, Z_NULL, 0);
    while (left > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size()));
        const ssize_t got = ::pread(archiveFd_, buffer_.data(), piece, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            unzippingError_ = zipError(-4, "failed to read contents of file entry");
            success_ = false;
            return;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer_.data()), static_cast<uInt>(got));
        if (!writeFully(fd, buffer_.data(), static_cast<std::size_t>(got))) {
            failedWrite();
            return;
        }
        offset += static_cast<std::uint64_t>(got);
        left -= static_cast<std::uint64_t>(got);
    }
    // What the zip library finds when it has read a whole entry whose checksum differs.
    if (crc != entry.info.crc) {
        crcFailed_ = true;
        success_ = false;
    }
}

// The extension is compared case-insensitively, so "A.ZIP" counts. The nested archive is extracted
// into the real folder that holds it, with one level less and no delegate or handlers. Level 2
// therefore expands inner archives, those expand theirs at level 1, and 0 stops. If nested
// extraction fails, the .zip stays as a plain file and gets its attributes.
bool Extraction::expandNestedArchive(const Entry& entry)
{
    if (nestedZipLevel_ <= 0)
        return false;
    std::string extension = fs::path(entry.itemPath).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".zip"
        || !QXZipArchive::unzipFileAtPath(entry.itemPath, entry.folder.realPath, preserveAttributes_, overwrite_,
                                          symlinksValidWithin_, nestedZipLevel_ - 1, password_, nullptr, nullptr, {},
                                          {}))
        return false;
    // The popped record is this entry's, pushed by recordDate in placeEntry. The cache is cleared
    // because the nested extraction changed the tree.
    if (!directoryDates_.empty())
        directoryDates_.pop_back();
    ::unlink(entry.itemPath.c_str());
    knownFolders_.clear();
    return true;
}

// A dosDate of 0 means no date was stored, and the file keeps the time it was written.
void Extraction::setFileAttributes(const Entry& entry)
{
    if (entry.info.dosDate != 0) {
        bool failed = false;
        setModificationDate(entry.itemPath,
                            QXZipArchive::dateWithMSDOSFormat(static_cast<std::uint32_t>(entry.info.dosDate)), failed);
        if (failed)
            qxzip::log("Failed to set attributes - whilst setting modification date");
    }
    // The high 16 bits of external_fa hold the Unix mode. OR-ing 0600 keeps the file readable and
    // writable by its owner, and the 0777 mask drops the type and the setuid, setgid and sticky
    // bits. For example, 0x81240000 shifts to 0100444, becomes 0100644, then 0644.
    const mode_t mode = static_cast<mode_t>(((entry.info.external_fa >> 16) | 0600) & 0777);
    if (::chmod(entry.itemPath.c_str(), mode) != 0)
        qxzip::log("Failed to set attributes - whilst setting permissions");
}

// Reading goes on to the end even after the target is too long, so the whole entry is consumed. A
// too-long target comes back as an empty string, which makeLink treats as unusable. Only a read
// error gives nullopt, after stop() has recorded it.
std::optional<std::string> Extraction::readLinkTarget()
{
    std::string target;
    bool tooLong = false;
    for (;;) {
        const int count = unzReadCurrentFile(uf_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
        if (count < 0) {
            stop(zipError(-4, "failed to read contents of file entry"));
            return std::nullopt;
        }
        if (count == 0)
            break;
        if (target.size() + static_cast<std::size_t>(count) > kMaximumLinkTarget)
            tooLong = true;
        else
            target.append(buffer_.data(), static_cast<std::size_t>(count));
    }
    // An unusable target makes no link.
    if (tooLong)
        target.clear();
    return target;
}

// A target with a NUL could not be passed whole to symlink(), which takes a C string. A relative
// target is tested from the link's own folder. A link at /d/a/l with target "../../x" is tested as
// "/d/a/../../x". An escaping link records the error and clears success_, and closeEntry then ends
// the walk.
Extraction::Step Extraction::makeLink(const Entry& entry)
{
    const std::optional<std::string> read = readLinkTarget();
    if (!read)
        return Step::stop;
    const std::string& target = *read;
    const bool usable = !target.empty() && target.find('\0') == std::string::npos && isValidUtf8(target)
        && entry.folder.placement == Placement::ok;
    if (!usable) {
        qxzip::log("Skipped symbolic link \"" + entry.name + "\": its target cannot be made");
        return Step::extract;
    }
    const Folder& folder = entry.folder;
    const std::string linkPath = entry.isFolder || entry.components.empty()
        ? folder.realPath
        : joinPath(folder.realPath, entry.components.back());
    const std::string tested =
        target.front() == '/' ? target : joinPath(fs::path(linkPath).parent_path().string(), target);
    if (symlinksValidWithin_ && QXZipArchive::escapesTargetDirectory(tested, *symlinksValidWithin_)) {
        const std::string message = "Symlink escapes target directory \"~" + entry.name + " -> " + target + "\"";
        qxzip::log(message);
        unzippingError_ = zipError(-7, message);
        success_ = false;
    } else if (linkPath == realDestination_) {
        qxzip::log("Skipped symbolic link \"" + entry.name + "\": it would replace the destination");
    } else if (replaceExisting(linkPath)) {
        placeLink(entry, linkPath, target);
    }
    return Step::extract;
}

// true means the link may be placed. With overwrite off nothing is removed, and symlink() meets
// whatever is there. remove_all deletes a whole folder tree at the path, or the link itself. The
// cache is cleared first because folders under the path may disappear.
bool Extraction::replaceExisting(const std::string& linkPath)
{
    struct stat present {};
    if (!overwrite_ || ::lstat(linkPath.c_str(), &present) != 0)
        return true;
    std::error_code removal;
    knownFolders_.clear();
    fs::remove_all(linkPath, removal);
    if (!removal)
        return true;
    const std::string message = "Failed to delete existing symbolic link at \"" + removal.message() + "\"";
    qxzip::log(message);
    unzippingError_ = zipError(removal.value(), message);
    success_ = false;
    return false;
}

// Each created link is recorded for removeEscapingLinks in finish. The cache is cleared because a
// new link can change what cached folder paths resolve to.
void Extraction::placeLink(const Entry& entry, const std::string& linkPath, const std::string& target)
{
    if (::symlink(target.c_str(), linkPath.c_str()) != 0) {
        const int number = errno;
        const std::string message = "Failed to create symbolic link at \"" + entry.fullPath + "\" to \"" + target
            + "\" - symlink() error code: " + std::to_string(number);
        qxzip::log(message);
        unzippingError_ = QXZipArchiveError(kQXZipSystemErrorDomain, -1, message);
        success_ = false;
        return;
    }
    createdLinks_.push_back({linkPath, entry.name, target});
    knownFolders_.clear();
}

// unzCloseCurrentFile reports a CRC mismatch after the zip library has read an entry in full. The
// walk moves on to the next entry before the delegate is told, so result already holds what the
// loop tests next.
bool Extraction::closeEntry(const Entry& entry, int& result)
{
    if (unzCloseCurrentFile(uf_) == UNZ_CRCERROR) {
        crcFailed_ = true;
        success_ = false;
        return false;
    }
    if (!success_)
        return false;
    result = unzGoToNextFile(uf_);
    if (delegate_) {
        if (delegate_->wantsDidUnzipFileInfo())
            delegate_->zipArchiveDidUnzipFileAtIndex(entryNumber_, total_, archivePath_, entry.entryInfo);
        else
            delegate_->zipArchiveDidUnzipFileAtIndex(entryNumber_, total_, archivePath_, entry.fullPath);
    }
    if (progressHandler_)
        progressHandler_(entry.name, entry.entryInfo, entryNumber_, total_);
    return true;
}

// Links found escaping at the end fail the extraction, but their error is reported only when
// nothing failed before. The final progress event is sent even after a failure, but not after a
// cancel.
void Extraction::finish()
{
    if (auto escaping = removeEscapingLinks()) {
        if (!unzippingError_ && !crcFailed_)
            unzippingError_ = escaping;
        success_ = false;
    }
    if (success_ && preserveAttributes_)
        setFolderDates();
    if (success_ && delegate_)
        delegate_->zipArchiveDidUnzipArchiveAtPath(archivePath_, archiveInfo_, destination_);
    if (!cancelled_ && delegate_)
        delegate_->zipArchiveProgressEvent(size_, size_);
}

// Records are handled in entry order. A parent not in knownFolders_ is resolved again and must lie
// inside the real destination; otherwise its date is left alone. errno is read straight after
// utimensat returns, and ENOENT (an item removed since, such as an expanded archive) is not
// logged.
void Extraction::setFolderDates()
{
    for (const DateRecord& record : directoryDates_) {
        // A link made later may have replaced a folder on the way: dates are set inside only. Folders
        // resolved since the last link was made are known to be inside.
        const bool known =
            realDestination_ && (record.parentKey.empty() || knownFolders_.count(record.parentKey) != 0);
        if (!known) {
            const auto parent = realPath(fs::path(record.path).parent_path().string());
            if (!parent || !realDestination_ || !isInside(*parent, *realDestination_))
                continue;
        }
        bool failed = false;
        setModificationDate(record.path, record.date, failed);
        if (failed && errno != ENOENT)
            qxzip::log("Set attributes failed for directory: " + record.path + ".");
    }
}

} // namespace qxzip

// An empty path or destination fails with -6 before any extraction, and the completion handler
// then gets no path. The error out parameter is always written when given, with nullopt after a
// success.
bool QXZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination, bool preserveAttributes,
                                   bool overwrite, const std::optional<std::string>& symlinksValidWithin,
                                   int nestedZipLevel, const Password& password, ErrorOut error,
                                   QXZipArchiveDelegate* delegate, const UnzipProgressHandler& progressHandler,
                                   const CompletionHandler& completionHandler)
{
    std::optional<QXZipArchiveError> failure;
    bool answer = false;
    if (path.empty() || destination.empty()) {
        failure = QXZipArchiveError(kQXZipArchiveErrorDomain, -6, "received invalid argument(s)");
    } else {
        qxzip::Extraction extraction(path, destination, preserveAttributes, overwrite, symlinksValidWithin,
                                     nestedZipLevel, password, delegate, progressHandler);
        answer = extraction.run(failure);
    }
    if (error)
        *error = failure;
    if (completionHandler) {
        const bool early = path.empty() || destination.empty();
        completionHandler(early ? std::nullopt : std::optional<std::string>(path), answer, failure);
    }
    return answer;
}

} // namespace velquine
