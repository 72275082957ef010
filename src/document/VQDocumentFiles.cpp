/*
 * Handles documents at the level of whole files. It picks a file's reader from its type name or
 * extension, checks its first bytes for an SQLite header or a zip signature, and builds the
 * messages shown to the user for damaged files, too many nodes, pictures not shown, byte counts
 * and folder problems. Scratch folders are made in the cache folder under a fresh upper-case UUID,
 * and HeldScratchFolder keeps one locked through LockedFolder for as long as it lives.
 * removeLeftovers sweeps the working and cache folders, leaving held folders to
 * LockedFolder::removeUnheld. systemErrorNumber turns engine and filesystem failures into an error
 * number for folderProblem.
 */
#include "document/VQDocumentFiles.h"

#include "base/FilePaths.h"
#include "base/LockedFolder.h"
#include "files/Database.h"
#include "platform/BoundedFile.h"
#include "platform/UserReason.h"
#include "sql/Errors.h"

#include <QStandardPaths>
#include <QString>
#include <QRegularExpression>
#include <QUuid>

#include <array>
#include <filesystem>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace velquine {

namespace {

std::string freshUUID()
{
    // The upper-casing makes the name match isUUIDName's pattern, which accepts only upper-case
    // hex digits; without it, removeLeftovers would never recognise the folder as a scratch
    // folder.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test runs first, so a suffix longer than the text returns false before substr is
    // given a start that would underflow.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The first bytes of a file; fewer when the file is shorter, none when it is no regular file or cannot be read.
std::string leadingBytes(const std::string& path, std::size_t count)
{
    return BoundedFile(path).firstBytes(count).value_or(std::string());
}

bool isUUIDName(const std::string& name)
{
    // Built once on the first call and shared by later ones. The anchors make the whole name
    // match: 36 characters in groups of 8-4-4-4-12.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(QString::fromStdString(name)).hasMatch();
}

// True for what a scratch folder holds: a document's database, and the files the engine makes beside it.
bool holdsOnlyADatabase(const fs::path& folder)
{
    // A folder that cannot be opened yields no entries but sets error, so the result is false; an
    // empty folder gives true.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (!fromPath(entry.path().filename()).starts_with(VQDocumentFiles::databaseFileName))
            return false;
    return !error;
}

} // namespace

std::string VQDocumentFiles::cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString();
}

VQDocumentFiles::HeldScratchFolder::HeldScratchFolder()
{
    const std::string caches = cacheFolder();
    if (caches.empty())
        throw fs::filesystem_error("There is no folder for caches", std::make_error_code(std::errc::no_such_file_or_directory));
    lock_ = std::make_unique<LockedFolder>(caches + "/" + freshUUID());
}

VQDocumentFiles::HeldScratchFolder::~HeldScratchFolder()
{
    // This runs before lock_ is destroyed, so the folder is removed while it is still held;
    // removeFolder is noexcept, so the destructor never throws.
    removeFolder(path());
}

void VQDocumentFiles::removeLeftovers() noexcept
{
    // A throwing iterator increment or removal ends the whole sweep here, which keeps the function
    // noexcept.
    try {
        std::error_code error;
        // Working copies, each in a folder of its own that the save writing it holds.
        const std::string working = Database::workingFolder();
        for (const fs::directory_entry& entry : fs::directory_iterator(toPath(working), error))
            if (entry.is_directory(error) && !entry.is_symlink(error))
                LockedFolder::removeUnheld(fromPath(entry.path()));
        Database::removeEmptyWorkingFolders(working);
        const std::string caches = cacheFolder();
        if (caches.empty())
            return;
        // Working copies of earlier versions, named after their scratch folder's whole path: none is in use.
        const std::string earlier = Database::programFolder() + caches;
        for (const fs::directory_entry& entry : fs::directory_iterator(toPath(earlier), error))
            if (isUUIDName(fromPath(entry.path().filename())))
                fs::remove_all(entry.path(), error);
        Database::removeEmptyWorkingFolders(earlier);
        for (const fs::directory_entry& entry : fs::directory_iterator(toPath(caches), error)) {
            const std::string name = fromPath(entry.path().filename());
            // The cheap name test comes first and the folder read in holdsOnlyADatabase last; the
            // cache folder is shared with other programs, so only folders passing all the tests
            // are touched.
            if (isUUIDName(name) && entry.is_directory(error) && !entry.is_symlink(error)
                && holdsOnlyADatabase(entry.path()))
                LockedFolder::removeUnheld(fromPath(entry.path()));
        }
    } catch (...) {
        // Leftovers stay until the next time.
    }
}

std::string VQDocumentFiles::tooManyNodesMessage(std::uint64_t count)
{
    return "The map has " + std::to_string(count) + " nodes, more than the " + std::to_string(maximumNodeCount)
        + " a map may hold.";
}

namespace {

// "line 3, column 7 (Premature end of document)"
std::string damagePlace(std::int64_t line, std::int64_t column, std::string_view reason)
{
    std::string place = "line " + std::to_string(line) + ", column " + std::to_string(column);
    // A trailing period or space is trimmed, so "Premature end of document." ends as "(Premature
    // end of document)"; a reason made only of those characters drops the brackets.
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
        reason.remove_suffix(1);
    if (!reason.empty())
        place += " (" + std::string(reason) + ")";
    return place;
}

} // namespace

std::string VQDocumentFiles::damagedOPMLMessage(std::int64_t line, std::int64_t column, std::string_view reason)
{
    return "The file is damaged: it stops being well-formed OPML at " + damagePlace(line, column, reason)
        + ", and it holds no outline element before that point.";
}

std::string VQDocumentFiles::partlyReadOPMLMessage(std::int64_t line, std::int64_t column, std::string_view reason)
{
    return "It stops being well-formed OPML at " + damagePlace(line, column, reason)
        + ". Only the outline before that point was read; the rest of the file is missing from the map.";
}

std::string VQDocumentFiles::picturesNotShownMessage(const std::vector<std::pair<std::string, std::string>>& notShown)
{
    if (notShown.empty())
        return {};
    const auto named = [](const std::string& title) {
        return title.empty() ? std::string("a node without a title") : "\u201c" + title + "\u201d";
    };
    constexpr std::size_t mostNamed = 10;
    // With one entry the reason is followed straight by the next sentence, with no punctuation
    // added between them.
    if (notShown.size() == 1)
        return "The picture of " + named(notShown.front().first) + " is not shown: " + notShown.front().second
            + " It stays in the map as it came, and is saved with it.";
    std::string message = std::to_string(notShown.size())
        + " pictures are not shown. They stay in the map as they came, and are saved with it.";
    // At most ten are listed: with 13 entries, ten lines are followed by "… and 3 more."
    for (std::size_t i = 0; i < notShown.size() && i < mostNamed; ++i)
        message += "\n\u2022 " + named(notShown[i].first) + ": " + notShown[i].second;
    if (notShown.size() > mostNamed)
        message += "\n\u2026 and " + std::to_string(notShown.size() - mostNamed) + " more.";
    return message;
}

DocumentReader VQDocumentFiles::readerFor(std::string_view typeName, std::string_view path)
{
    struct Row {
        DocumentReader reader;
        std::array<std::string_view, 3> typeNames;
        std::array<std::string_view, 2> extensions;
    };
    // Arrays are padded with empty views, which the empty() tests skip; an empty extension entry
    // would otherwise match every path. The first matching row wins, so type "public.rtf" with
    // path "a.txt" gives plainText.
    static constexpr std::array<Row, 6> rows{{
        {DocumentReader::documentArchive, {"io.kelvarn.velquine.mindmap"}, {"radovudo"}},
        {DocumentReader::plainText, {"public.text", "public.txt"}, {"txt"}},
        {DocumentReader::markdown,
         {"public.markdown", "net.daringfireball.markdown", "org.commonmark.markdown"},
         {"md", "markdown"}},
        {DocumentReader::rtf, {"public.rtf"}, {"rtf"}},
        {DocumentReader::docx, {"org.openxmlformats.wordprocessingml.document"}, {"docx"}},
        {DocumentReader::opml, {"public.data.xml.opml"}, {"opml"}},
    }};
    const std::string extension = pathExtension(path);
    for (const Row& row : rows) {
        for (std::string_view name : row.typeNames)
            if (!name.empty() && name == typeName)
                return row.reader;
        for (std::string_view ending : row.extensions)
            if (!ending.empty() && endsWith(extension, ending))
                return row.reader;
    }
    return DocumentReader::none;
}

std::string VQDocumentFiles::pathExtension(std::string_view path)
{
    std::string_view name = path;
    // Trailing slashes go first, so "/a/b.opml/" gives "opml". A dot at position 0 (".profile")
    // gives nothing, and "x.tar.gz" gives "gz".
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    if (const std::size_t slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return std::string(name.substr(dot + 1));
}

bool VQDocumentFiles::hasSQLiteHeader(const std::string& path)
{
    // The explicit length keeps the zero byte inside the view; a file shorter than 16 bytes yields
    // fewer bytes and fails the comparison.
    static constexpr std::string_view header{"SQLite format 3\0", 16};
    return leadingBytes(path, header.size()) == header;
}

bool VQDocumentFiles::hasZipSignature(const std::string& path)
{
    const std::string bytes = leadingBytes(path, 4);
    // The size check comes first, so the indexing stays in range for short or unreadable files.
    return bytes.size() == 4 && bytes[0] == 'P' && bytes[1] == 'K'
        && ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6) || (bytes[2] == 7 && bytes[3] == 8));
}

std::string VQDocumentFiles::byteCountText(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    // Dividing stops at TB, so a very large count stays in TB with a value of 1024 or more.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    // Whole kilobytes; above, one decimal unless it is zero.
    char text[32];
    // Rounding to tenths before the test means 1.96 MB gives tenths 20 and prints "2 MB", not "2.0
    // MB". KB are always whole: 1536 bytes gives "2 KB".
    const double tenths = std::round(value * 10);
    if (unit == 0 || std::fmod(tenths, 10) == 0)
        std::snprintf(text, sizeof text, "%.0f %s", unit == 0 ? std::round(value) : tenths / 10, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", tenths / 10, units[unit]);
    return text;
}

std::optional<std::uint64_t> VQDocumentFiles::freeSpace(const std::string& folder)
{
    struct statvfs disk {};
    if (folder.empty() || ::statvfs(folder.c_str(), &disk) != 0)
        return std::nullopt;
    // f_bavail counts the blocks an unprivileged process may use, in units of f_frsize.
    return std::uint64_t(disk.f_bavail) * std::uint64_t(disk.f_frsize);
}

std::string VQDocumentFiles::folderProblem(const std::string& folder, int errorNumber)
{
    return UserReason::folderProblem(folder, errorNumber);
}

int VQDocumentFiles::systemErrorNumber(const std::exception& failure)
{
    // The engine's failures: the system's error of a failing call, else what the code stands for.
    const auto engineNumber = [](int code, int systemErrorNumber) {
        // Masking to the low byte folds extended result codes into their primary code, so
        // SQLITE_IOERR_WRITE is handled as SQLITE_IOERR.
        switch (code & 0xff) {
        case SQLITE_FULL:
            return ENOSPC;
        case SQLITE_READONLY:
            return systemErrorNumber ? systemErrorNumber : EROFS;
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_PERM:
            return systemErrorNumber ? systemErrorNumber : EIO;
        case SQLITE_NOMEM:
            return ENOMEM;
        default:
            return systemErrorNumber;
        }
    };
    // dynamic_cast gives null for other types, so each failure falls through to the next test and
    // finally to 0.
    if (const auto* engine = dynamic_cast<const sql::Result*>(&failure))
        return engineNumber(engine->code(), engine->systemErrorNumber());
    if (const auto* database = dynamic_cast<const DatabaseError*>(&failure))
        return engineNumber(database->resultCode(), database->systemErrorNumber());
    if (const auto* files = dynamic_cast<const fs::filesystem_error*>(&failure)) {
        const std::error_code code = files->code();
        // Only the generic and system categories hold errno values; a code of any other category
        // would mean something else and gives 0.
        if (code && (code.category() == std::generic_category() || code.category() == std::system_category()))
            return code.value();
    }
    return 0;
}

std::string VQDocumentFiles::makeTemporaryDirectory()
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty())
        throw fs::filesystem_error("There is no folder for caches", std::make_error_code(std::errc::no_such_file_or_directory));
    const std::string folder = caches.toStdString() + "/" + freshUUID();
    // create_directories throws filesystem_error on failure, as the declaration states, and treats
    // a folder that already exists as success.
    fs::create_directories(toPath(folder));
    return folder;
}

void VQDocumentFiles::removeFolder(const std::string& path) noexcept
{
    // The guard keeps an empty path from ever reaching remove_all.
    if (path.empty())
        return;
    std::error_code ignored;
    fs::remove_all(toPath(path), ignored);
}

} // namespace velquine
