#include "platform/SafeSave.h"
#include "base/Utf8.h"

#include "support/ReadOnlyFolder.h"
#include "support/TempFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

using namespace velquine;
using namespace velquine::testing;

TEST(SafeFileReplacement, TheTargetChangesOnlyWhenTheNewFileIsComplete)
{
    Folder folder;
    const std::string target = folder / "doc.radovudo";
    writeBytes(target, "old contents");
    ::chmod(target.c_str(), 0640);

    // A writer that fails after writing part of its file.
    std::string seenPath;
    EXPECT_FALSE(replaceFile(target, [&](const std::string& path) {
        seenPath = path;
        writeBytes(path, "half");
        return false;
    }));
    EXPECT_EQ(std::filesystem::path(seenPath).parent_path(), std::filesystem::path(folder.path()));
    EXPECT_NE(seenPath, target);
    EXPECT_EQ(fileBytes(target), "old contents");
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"doc.radovudo"});

    // A writer that throws.
    EXPECT_THROW(replaceFile(target,
                             [&](const std::string& path) -> bool {
                                 writeBytes(path, "partial");
                                 throw std::runtime_error("boom");
                             }),
                 std::runtime_error);
    EXPECT_EQ(fileBytes(target), "old contents");
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"doc.radovudo"});

    // A writer that answers true without making a file: nothing to put in place.
    EXPECT_FALSE(replaceFile(target, [](const std::string&) { return true; }));
    EXPECT_EQ(fileBytes(target), "old contents");

    // Success: new contents, old permissions, nothing else left.
    EXPECT_TRUE(replaceFile(target, [](const std::string& path) {
        writeBytes(path, "new contents");
        return true;
    }));
    EXPECT_EQ(fileBytes(target), "new contents");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"doc.radovudo"});
}

TEST(SafeFileReplacement, ALinkKeepsPointingAtItsReplacedFile)
{
    Folder folder;
    std::filesystem::create_directory(folder / "real");
    writeBytes(folder / "real/doc", "old");
    std::filesystem::create_symlink(folder / "real/doc", folder / "link");
    EXPECT_TRUE(replaceFile(folder / "link", [](const std::string& path) {
        writeBytes(path, "new");
        return true;
    }));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(fileBytes(folder / "real/doc"), "new");
    EXPECT_EQ(folderNames(folder / "real"), std::vector<std::string>{"doc"});
}

TEST(SafeFileReplacement, ANewFileIsMadeWhereNoneWas)
{
    Folder folder;
    EXPECT_TRUE(replaceFile(folder / "fresh", [](const std::string& path) {
        writeBytes(path, "content");
        return true;
    }));
    EXPECT_EQ(fileBytes(folder / "fresh"), "content");
    EXPECT_FALSE(replaceFile(folder / "missing-folder/fresh", [](const std::string& path) {
        writeBytes(path, "content");
        return true;
    }));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing-folder"));
}

TEST(SafeFileReplacement, ContentsAreWrittenWholeAndLeftoversOfAKilledSaveAreRemoved)
{
    Folder folder;
    const std::string target = folder / "notes.txt";
    EXPECT_TRUE(replaceFileContents(target, std::string("line\0two", 8)));
    EXPECT_EQ(fileBytes(target), std::string("line\0two", 8));
    std::string cause;
    EXPECT_FALSE(replaceFileContents(folder / "missing/notes.txt", "x", &cause));
    EXPECT_EQ(cause, "No such file or directory");

    // Only the target's own hidden partial files go; other names stay.
    writeBytes(folder / ".notes.txt.0F2A3B4C-1D2E-4F50-8A6B-7C8D9E0F1A2B.saving", "partial");
    writeBytes(folder / ".notes.txt.not-a-uuid.saving", "kept");
    writeBytes(folder / ".other.txt.0F2A3B4C-1D2E-4F50-8A6B-7C8D9E0F1A2B.saving", "kept");
    removePartialFiles(target);
    EXPECT_EQ(folderNames(folder.path()),
              (std::vector<std::string>{".notes.txt.not-a-uuid.saving",
                                        ".other.txt.0F2A3B4C-1D2E-4F50-8A6B-7C8D9E0F1A2B.saving", "notes.txt"}));
}

// A target's hidden names fit the file system's limit however long the target's name is (255 bytes; 84 CJK
// characters are 252), and a killed save's leftovers of one long name are told from those of another that
// starts alike.
TEST(SafeFileReplacement, NamesOfAnyLegalLengthAreReplacedAndTheirLeftoversTold)
{
    Folder folder;
    std::string cjk;
    for (int i = 0; i < 84; ++i)
        cjk += "\xE6\x97\xA5"; // U+65E5
    const std::string longest(255 - 10, 'n');
    for (const std::string& name : {longest + ".radovudo", longest + "2.radovudo", cjk}) {
        const std::string target = folder / name;
        ASSERT_EQ(name.size() > 250, true);
        std::string seen;
        std::string cause;
        for (const char* contents : {"first", "second"}) {
            EXPECT_TRUE(replaceFile(
                target,
                [&](const std::string& path) {
                    seen = std::filesystem::path(path).filename().string();
                    writeBytes(path, contents);
                    return true;
                },
                &cause))
                << name.size() << ": " << cause;
            EXPECT_EQ(fileBytes(target), contents);
        }
        EXPECT_LE(seen.size(), 255u);
        EXPECT_EQ(seen.substr(seen.size() - 7), ".saving");
        ScratchFolderBeside scratch(target);
        EXPECT_LE(std::filesystem::path(scratch.path()).filename().string().size(), 255u);
    }

    // A name whose start, kept whole, would end inside a character (a byte before 84 CJK characters puts the cut
    // one byte into one): the hidden names keep whole characters only.
    const std::string cutInside = folder / ("a" + cjk);
    std::string hidden;
    EXPECT_TRUE(replaceFile(cutInside, [&](const std::string& path) {
        hidden = std::filesystem::path(path).filename().string();
        writeBytes(path, "cut");
        return true;
    }));
    EXPECT_LE(hidden.size(), 255u);
    EXPECT_TRUE(isValidUtf8(hidden)) << hidden;
    EXPECT_NE(hidden.find("\xE6\x97\xA5~"), std::string::npos) << "the start is kept up to the last whole character";
    {
        ScratchFolderBeside scratch(cutInside);
        EXPECT_TRUE(isValidUtf8(std::filesystem::path(scratch.path()).filename().string()));
    }
    std::filesystem::remove(cutInside);

    // A killed save of the first long name left its file: the next clean-up of that name takes it, and of
    // that name alone.
    const std::string first = folder / (longest + ".radovudo");
    std::string leftover;
    replaceFile(first, [&](const std::string& path) {
        writeBytes(path, "partial");
        leftover = path;
        std::filesystem::path kept = path;
        kept.replace_filename(kept.filename().string().replace(kept.filename().string().size() - 43, 36,
                                                              "0F2A3B4C-1D2E-4F50-8A6B-7C8D9E0F1A2B"));
        std::filesystem::copy_file(path, kept);
        leftover = kept.string();
        return false;
    });
    ASSERT_TRUE(std::filesystem::exists(leftover));
    removePartialFiles(folder / (longest + "2.radovudo"));
    EXPECT_TRUE(std::filesystem::exists(leftover)) << "another name's clean-up leaves it";
    removePartialFiles(first);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(folderNames(folder.path()).size(), 3u);
}

// Whether a replacement can work now, found out by a small file made and removed beside the target (a link's own
// file) and the room of its folder: nothing is left behind, a folder that cannot take a file says so, and so does
// one without room for the bytes asked.
TEST(SafeFileReplacement, AProbeTellsWhetherAReplacementCanWorkAndLeavesNothing)
{
    Folder folder;
    std::filesystem::create_directories(folder / "maps");
    const std::string target = folder / "maps/doc.radovudo";
    writeBytes(target, "old contents");
    std::filesystem::create_symlink(target, folder / "link.radovudo");
    EXPECT_EQ(replacementBlocked(target, 1 << 20), 0);
    EXPECT_EQ(replacementBlocked(folder / "link.radovudo", 0), 0);
    EXPECT_EQ(folderNames(folder / "maps"), std::vector<std::string>{"doc.radovudo"});
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"link.radovudo", "maps"}));
    EXPECT_EQ(replacementBlocked(target, std::uint64_t(1) << 60), ENOSPC);
    {
        ReadOnlyFolder readOnly(folder / "maps");
        const int blocked = replacementBlocked(folder / "link.radovudo", 0);
        EXPECT_TRUE(blocked == EACCES || blocked == EROFS) << blocked;
    }
    EXPECT_EQ(fileBytes(target), "old contents");
    EXPECT_EQ(folderNames(folder / "maps"), std::vector<std::string>{"doc.radovudo"});
}
