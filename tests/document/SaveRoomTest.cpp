// The room a save asks for, once a save into a map's file has failed, before it writes again: what the save will
// write (its database, whatever the file held it in), on every disk it writes to.

#include "DocumentFilesFixture.h"
#include "support/Required.h"

#include "document/SaveRoom.h"
#include "platform/Document.h"

#include <sys/statvfs.h>

using namespace velquine;
using namespace velquine::testing;

namespace {

// The bytes this process has handed to the system to write so far, to files of every kind.
std::uint64_t bytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

std::uint64_t freeBytes(const std::string& folder)
{
    struct statvfs disk {};
    return ::statvfs(folder.c_str(), &disk) == 0 ? std::uint64_t(disk.f_bavail) * disk.f_frsize : 0;
}

// A map whose database takes megabytes that deflate to almost nothing: long notes of one letter.
VQProject compressibleProject()
{
    VQProject project;
    for (std::int64_t uid = 1; uid <= 40; ++uid) {
        Node node(uid, std::nullopt, NodeStyle());
        node.title = "Note " + std::to_string(uid);
        node.note = std::string(100000, 'a');
        project.graph.setNode(node, uid);
    }
    return project;
}

// The map's archive again, its database deflated, as another program writes it.
void deflate(const std::string& map, const std::string& into)
{
    Folder unpacked;
    ASSERT_EQ(archiveEntries(map, unpacked.path()).size(), 1u);
    ASSERT_TRUE(QXZipArchive::createZipFileAtPath(into, unpacked.path(), false, 9, std::nullopt, false, nullptr));
}

} // namespace

// The door's rules: an archive holds its database whole and little more; a save of a database needs room for it in
// the data and cache folders and for its archive beside the map, or for both beside the map; folders on one disk
// count together.
TEST_F(DocumentFiles, TheRoomOfASaveIsCountedOnEveryDiskItWritesTo)
{
    const std::string sized = folder / "sized.radovudo";
    saveRichProject(sized);
    Folder unpacked;
    ASSERT_EQ(archiveEntries(sized, unpacked.path()).size(), 1u);
    const std::uint64_t database = std::filesystem::file_size(unpacked / "database.sqlite");
    EXPECT_GT(std::filesystem::file_size(sized), database);
    EXPECT_LE(std::filesystem::file_size(sized), database + SaveRoom::archiveRecords);

    const std::string maps = folder / "maps";
    const std::uint64_t measured = 1 << 20;
    const std::uint64_t room = SaveRoom::databaseRoom(measured);
    const int code = runWithOwnMounts([&] {
        const auto blocked = [&](const char* what) {
            std::string where;
            const int refused = SaveRoom::blocked(maps + "/doc.radovudo", measured, &where);
            if (refused && where != maps)
                std::fprintf(stderr, "%s: named %s\n", what, where.c_str());
            return refused;
        };
        const std::string data = Database::programFolder();
        const std::string caches = cacheFolder();
        // Room everywhere; then none beside the map for the archive.
        if (!mountSmallDisk(data, 8 << 20) || !mountSmallDisk(caches, 8 << 20) || !mountSmallDisk(maps, 8 << 20))
            return 77;
        if (blocked("room everywhere") != 0)
            return 1;
        ::umount2(maps.c_str(), MNT_DETACH);
        if (!mountSmallDisk(maps, room) || blocked("a small disk beside the map") != ENOSPC)
            return 2;
        // A full cache folder: the save builds beside the map, which needs room for the database and its archive.
        ::umount2(maps.c_str(), MNT_DETACH);
        ::umount2(caches.c_str(), MNT_DETACH);
        if (!mountSmallDisk(caches, 64 << 10) || !mountSmallDisk(maps, 3 * room))
            return 77;
        if (blocked("a full cache folder") != 0)
            return 3;
        ::umount2(maps.c_str(), MNT_DETACH);
        if (!mountSmallDisk(maps, room + room / 2) || blocked("a full cache folder, a small disk beside") != ENOSPC)
            return 4;
        // One disk for all three: the working copy and its copy in the cache folder lie there at once, and so do
        // that copy and the archive.
        for (const std::string& mounted : {data, caches, maps})
            ::umount2(mounted.c_str(), MNT_DETACH);
        const std::string shared = folder / "shared";
        for (const std::uint64_t size : {2 * room + (256 << 10), 2 * room - (256 << 10)}) {
            if (!mountSmallDisk(shared, size))
                return 77;
            for (const auto& [part, bound] : {std::pair("data", data), std::pair("caches", caches), std::pair("maps", maps)}) {
                std::filesystem::create_directories(shared + "/" + part);
                if (::mount((shared + "/" + part).c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
                    return 77;
            }
            if (blocked("one disk for all") != (size > 2 * room ? 0 : ENOSPC))
                return size > 2 * room ? 5 : 6;
            for (const std::string& bound : {data, caches, maps, shared})
                ::umount2(bound.c_str(), MNT_DETACH);
        }
        return 0;
    });
    VQ_REQUIRE_TOOL(code != 77, "A mount namespace of its own for the process");
    EXPECT_EQ(code, 0);
}

// A map another program deflated (its database several times the size of its file) on a disk that cannot take
// its save: once a save has failed, the next is refused before it writes the database again, though the disk could
// take the file's own size; once the disk has room, the next save goes through.
TEST_F(DocumentFiles, ADeflatedMapOnASmallDiskIsRefusedBeforeAWholeSaveIsWrittenAgain)
{
    const std::string plain = folder / "plain.radovudo";
    {
        VQDocument source;
        source.projectForLoading() = compressibleProject();
        std::optional<std::string> error;
        ASSERT_TRUE(source.writeToURL(plain, ownType, &error)) << error.value_or("");
    }
    const std::uint64_t database = std::filesystem::file_size(plain);
    const std::string maps = folder / "maps";
    const std::string path = maps + "/doc.radovudo";
    const int code = runWithOwnMounts([&] {
        if (!mountSmallDisk(maps, 2 * database))
            return 77;
        deflate(plain, path);
        const std::uint64_t deflated = std::filesystem::file_size(path);
        if (deflated * 8 > database)
            return 1;
        auto map = DocumentFactory::makeDocumentForURL(path, ownType);
        if (!map->databaseSize || *map->databaseSize + SaveRoom::archiveRecords < database)
            return 2;
        map->projectForLoading().title = "changed";
        // Less room beside the map than the database takes, more than the file it is in.
        std::ofstream(maps + "/filler", std::ios::binary)
            << std::string(freeBytes(maps) - std::min(freeBytes(maps), database / 2), 'x');
        std::optional<std::string> error;
        if (map->saveToURL(path, ownType, SaveOperation::autosaveInPlace, &error) || freeBytes(maps) < 4 * deflated)
            return 3;
        const std::uint64_t before = bytesWritten();
        if (map->saveToURL(path, ownType, SaveOperation::autosaveInPlace, &error))
            return 4;
        const std::uint64_t written = bytesWritten() - before;
        if (error != "There is not enough free space in \u201c" + maps + "\u201d." || written > database / 8) {
            std::fprintf(stderr, "%s, %llu bytes written\n", error.value_or("").c_str(), (unsigned long long)written);
            return 5;
        }
        std::filesystem::remove(maps + "/filler");
        if (!map->saveToURL(path, ownType, SaveOperation::autosaveInPlace, &error)) {
            std::fprintf(stderr, "%s\n", error.value_or("").c_str());
            return 6;
        }
        return DocumentFactory::makeDocumentForURL(path, ownType)->project().title == "changed" ? 0 : 7;
    });
    VQ_REQUIRE_TOOL(code != 77, "A mount namespace of its own for the process");
    EXPECT_EQ(code, 0);
}
