// Failed saves of a document leave the old file as it was and name their cause: a folder that cannot be written,
// a full disk, the file size limit, a failing table writer; an open without room in the cache folder says so.

#include "DocumentFilesFixture.h"
#include "support/Required.h"

using namespace velquine;
using namespace velquine::testing;

// ---- Failed saves ----

TEST_F(DocumentFiles, ASaveIntoAnUnwritableFolderLeavesTheOldFileAsItWas)
{
    Folder home;
    ::chmod(home.path().c_str(), 0777);
    ::chmod(folder.path().c_str(), 0755);
    std::filesystem::create_directory(folder / "locked");
    const std::string path = folder / "locked/doc.radovudo";
    saveRichProject(path);
    const std::string before = fileBytes(path);
    // The file itself could be written; only its folder is closed.
    ::chmod(path.c_str(), 0666);
    ::chmod((folder / "locked").c_str(), 0555);

    document->projectForLoading() = VQProject();
    const int code = runUnprivileged(home.path(), [&] {
        std::optional<std::string> error;
        if (document->writeToURL(path, ownType, &error))
            return 1;
        return error == "Can not create zip file at: " + path ? 0 : 2;
    });
    ::chmod((folder / "locked").c_str(), 0755);
    VQ_REQUIRE_TOOL(code != 77, "A superuser's right to run as another user");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(folderNames(folder / "locked"), std::vector<std::string>{"doc.radovudo"});
    EXPECT_EQ(deliver(), std::vector<std::string>{});
}

TEST_F(DocumentFiles, ASaveOntoAFullDiskLeavesTheOldFileAsItWas)
{
    const std::string path = folder / "doc.radovudo";
    saveRichProject(path);
    const std::string before = fileBytes(path);
    Folder extracted;
    ASSERT_EQ(archiveEntries(path, extracted.path()).size(), 1u);
    const auto databaseSize = std::filesystem::file_size(extracted / "database.sqlite");
    const std::vector<std::string> scratchBefore = scratchState();

    // The database fits, the archive around it does not.
    document->projectForLoading() = richProject();
    document->projectForLoading().title = "changed";
    attach();
    std::optional<std::string> error;
    bool written = true;
    {
        FileSizeLimit limit(databaseSize + 40);
        ASSERT_TRUE(limit.applied());
        written = document->writeToURL(path, ownType, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, std::optional<std::string>("Can not create zip file at: " + path));
    // The cause travels beside the fixed text: in the log line and as the detail.
    EXPECT_EQ(document->saveErrorDetail(), "File too large");
    EXPECT_TRUE(log.contains("Can not create zip file at: " + path + " (File too large)"));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"doc.radovudo"});
    EXPECT_EQ(scratchState(), scratchBefore);
    EXPECT_EQ(deliver(), std::vector<std::string>{});

    // Room again: the save goes through.
    EXPECT_TRUE(document->writeToURL(path, ownType, &error));
    EXPECT_EQ(DocumentFactory::makeDocumentForURL(path, ownType)->project().title, "changed");
}

TEST_F(DocumentFiles, AWorkingCopyBeyondTheFileSizeLimitNamesTheCause)
{
    const std::string path = folder / "doc.radovudo";
    saveRichProject(path);
    const std::string before = fileBytes(path);
    const std::vector<std::string> scratchBefore = scratchState();
    const std::vector<std::string> programBefore = programFolderState();

    // The schema does not fit, then the rows do not.
    document->projectForLoading() = richProject();
    attach();
    for (const rlim_t bytes : {rlim_t(2048), rlim_t(before.size() / 2)}) {
        std::optional<std::string> error;
        bool written = true;
        {
            FileSizeLimit limit(bytes);
            ASSERT_TRUE(limit.applied());
            written = document->writeToURL(path, ownType, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(document->saveErrorDetail(), "File too large") << bytes << ": " << error.value_or("");
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(scratchState(), scratchBefore);
        EXPECT_EQ(programFolderState(), programBefore);
    }
    EXPECT_EQ(deliver(), std::vector<std::string>{});
}

// A full data folder or cache folder costs no save: the archive is then built beside the file. Only when the
// file's own disk is full too does the save fail, saying which folders had no room.
TEST_F(DocumentFiles, ASaveGoesThroughWhileItsOwnDiskHasRoomAndNamesEveryFullFolderWhenNot)
{
    const std::string before = [&] {
        saveRichProject(folder / "sized.radovudo");
        return fileBytes(folder / "sized.radovudo");
    }();
    const std::string maps = folder / "maps";
    const std::string path = maps + "/doc.radovudo";
    document->projectForLoading() = richProject();

    const int code = runWithOwnMounts([&] {
        const auto save = [&](const std::string& title, std::optional<std::string>& error) {
            document->projectForLoading().title = title;
            return document->writeToURL(path, ownType, &error);
        };
        // The archive stores its database as it is: the title's text lies in the file (opening it would need
        // the cache folder).
        const auto fileHolds = [&](const std::string& title) { return fileBytes(path).find(title) != std::string::npos; };
        // The map's own disk holds the file, a database and an archive beside it, and not much more.
        if (!mountSmallDisk(maps, before.size() * 3 + (64 << 10)))
            return 77;
        std::optional<std::string> error;
        if (!save("first", error))
            return 1;
        const std::vector<std::string> fullFolders{Database::programFolder(), cacheFolder()};
        for (const std::string& full : fullFolders) {
            if (!mountSmallDisk(full, 4096))
                return 77;
            if (!save("beside " + full, error) || !fileHolds("beside " + full)) {
                std::fprintf(stderr, "%s: %s\n", full.c_str(), error.value_or("").c_str());
                return 2;
            }
            // Nothing is left beside the map.
            if (folderNames(maps) != std::vector<std::string>{"doc.radovudo"})
                return 3;
            ::umount2(full.c_str(), MNT_DETACH);
        }
        // Every folder full: nothing changes, and the message names the folders that had no room.
        for (const std::string& full : fullFolders)
            if (!mountSmallDisk(full, 4096))
                return 77;
        std::ofstream(maps + "/filler", std::ios::binary) << std::string(before.size() * 2, 'x');
        const std::string kept = fileBytes(path);
        if (save("lost", error))
            return 4;
        const std::string expected = "There is not enough free space in \u201c"
            + Database::programFolder() + "\u201d. There is not enough free space in \u201c" + maps + "\u201d.";
        if (error != expected || document->saveErrorDetail() != "No space left on device") {
            std::fprintf(stderr, "%s | %s\n", error.value_or("").c_str(), document->saveErrorDetail().c_str());
            return 5;
        }
        if (fileBytes(path) != kept || folderNames(maps) != std::vector<std::string>{"doc.radovudo", "filler"})
            return 6;
        return 0;
    });
    VQ_REQUIRE_TOOL(code != 77, "A mount namespace of its own for the process");
    EXPECT_EQ(code, 0);
}

// A map that cannot be unpacked for want of room, or in a cache folder that can only be read, is not called
// damaged: the message says what is needed and free, and where, and the error tells that the file is sound.
TEST_F(DocumentFiles, AnOpenWithoutRoomInTheCacheFolderSaysSoAndCallsNothingDamaged)
{
    const std::string path = folder / "doc.radovudo";
    saveRichProject(path);
    const int code = runWithOwnMounts([&] {
        const std::string caches = cacheFolder();
        const auto openError = [&]() -> std::pair<std::string, bool> {
            try {
                DocumentFactory::makeDocumentForURL(path, ownType);
                return {"opened", false};
            } catch (const EnvironmentError& refused) {
                return {refused.what(), true};
            } catch (const std::exception& refused) {
                return {refused.what(), false};
            }
        };
        if (!mountSmallDisk(caches, 8 << 20))
            return 77;
        const auto [full, fullIsEnvironment] = openError();
        const std::string expected = "There is not enough free space to open the document: it needs 100.1 MB free in "
                                     "\u201c" + caches + "\u201d (";
        if (!fullIsEnvironment || !full.starts_with(expected) || full.find("for the map, and 100 MB that are always "
                                                                             "kept free), and only 8 MB are free there.")
                                                                      == std::string::npos) {
            std::fprintf(stderr, "%s\n", full.c_str());
            return 1;
        }
        ::umount2(caches.c_str(), MNT_DETACH);
        if (::mount("tmpfs", caches.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0)
            return 77;
        const auto [readOnly, readOnlyIsEnvironment] = openError();
        if (!readOnlyIsEnvironment
            || readOnly != "The document can not be opened. \u201c" + caches + "\u201d is on a disk that can only be read.") {
            std::fprintf(stderr, "%s\n", readOnly.c_str());
            return 2;
        }
        return 0;
    });
    VQ_REQUIRE_TOOL(code != 77, "A mount namespace of its own for the process");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(DocumentFactory::makeDocumentForURL(path, ownType)) << "room again: it opens";
}

TEST_F(DocumentFiles, AFailingTableWriterIsLoggedAndLeavesTheOldFile)
{
    const std::string path = folder / "doc.radovudo";
    saveRichProject(path);
    const std::string before = fileBytes(path);
    const std::vector<std::string> scratchBefore = scratchState();

    document->projectForLoading() = richProject();
    document->projectForLoading().grid.size = {std::numeric_limits<double>::quiet_NaN(), 10};
    attach();
    std::optional<std::string> error;
    EXPECT_FALSE(document->writeToURL(path, ownType, &error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(log.contains(" writeToDatabase(_:) - " + *error)) << *error;
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"doc.radovudo"});
    EXPECT_EQ(scratchState(), scratchBefore);
    EXPECT_EQ(deliver(), std::vector<std::string>{});
}
