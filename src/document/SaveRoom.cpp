#include "document/SaveRoom.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/FilePaths.h"
#include "document/VQDocumentFiles.h"
#include "files/Database.h"
#include "platform/SafeSave.h"

namespace fs = std::filesystem;

namespace velquine {

namespace {

struct Disk {
    dev_t device = 0;
    std::optional<std::uint64_t> free;
};

// The disk of the folder, or of the nearest folder above it that exists (a save makes the folders it misses); none
// when nothing of it is found.
std::optional<Disk> diskOf(const std::string& folder)
{
    fs::path path = toPath(folder);
    struct stat info {};
    while (::stat(fromPath(path).c_str(), &info) != 0) {
        if (!path.has_relative_path())
            return std::nullopt;
        path = path.parent_path();
    }
    return Disk{info.st_dev, VQDocumentFiles::freeSpace(fromPath(path))};
}

// What lies in which folders at one moment of a save.
using Step = std::vector<std::pair<std::string, std::uint64_t>>;

// Whether every step finds the room it holds, each disk counting what lies on it at once.
bool fits(const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        std::map<dev_t, std::pair<std::uint64_t, std::optional<std::uint64_t>>> held;
        for (const auto& [folder, bytes] : step)
            if (const std::optional<Disk> disk = diskOf(folder)) {
                auto& [sum, free] = held[disk->device];
                sum += bytes;
                free = disk->free;
            }
        for (const auto& [device, bytesAndFree] : held)
            if (bytesAndFree.second && bytesAndFree.first > *bytesAndFree.second)
                return false;
    }
    return true;
}

} // namespace

std::uint64_t SaveRoom::databaseRoom(std::uint64_t measured)
{
    return measured + measured / 16 + (64 << 10);
}

int SaveRoom::blocked(const std::string& url, std::uint64_t databaseSize, std::string* folder)
{
    const std::string beside = replacementFolder(url);
    if (folder)
        *folder = beside;
    if (databaseSize > UINT64_MAX / 4)
        return ENOSPC;
    const std::uint64_t database = databaseRoom(databaseSize);
    const std::uint64_t archive = database + archiveRecords;
    std::string data;
    try {
        data = Database::programFolder();
    } catch (const std::exception&) {
        // No data folder: the save builds beside the map.
    }
    const std::string cache = VQDocumentFiles::cacheFolder();
    // The working copy, then its copy in the cache folder beside it, then that copy zipped beside the map.
    const std::vector<Step> throughWorkingFolders{
        {{data, database}}, {{data, database}, {cache, database}}, {{cache, database}, {beside, archive}}};
    // The database in a scratch folder beside the map, then zipped beside it.
    const std::vector<Step> besideTheMap{{{beside, database}}, {{beside, database}, {beside, archive}}};
    if ((!data.empty() && !cache.empty() && fits(throughWorkingFolders)) || fits(besideTheMap))
        return 0;
    return ENOSPC;
}

} // namespace velquine
