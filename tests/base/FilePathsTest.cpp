// Paths held byte for byte: a name that is not UTF-8 text survives a store of text, and names of one file
// compare equal by their bytes.

#include "base/FilePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace velquine;

TEST(FilePaths, APathThatIsNotUtf8TextIsStoredAsTextAndComesBackByteForByte)
{
    // UTF-8 paths are stored as they are, as before.
    EXPECT_EQ(pathAsText("/maps/caf\xC3\xA9 plan.radovudo"), "/maps/caf\xC3\xA9 plan.radovudo");
    EXPECT_EQ(pathFromText("/maps/caf\xC3\xA9 plan.radovudo"), "/maps/caf\xC3\xA9 plan.radovudo");
    // Any other byte is written out, in a URL, and so is a name that would read as one.
    for (const std::string& path : {std::string("/maps/caf\xE9 50%.radovudo"), std::string("file://a%41"),
                                   std::string("rel/\xFF\x80/x")}) {
        const std::string text = pathAsText(path);
        EXPECT_TRUE(text.starts_with("file://")) << text;
        EXPECT_EQ(text.find_first_of("\x80\xE9\xFF "), std::string::npos) << text;
        EXPECT_EQ(pathFromText(text), path) << text;
    }
    EXPECT_EQ(pathAsText("/maps/caf\xE9 50%.radovudo"), "file:///maps/caf%E9%2050%25.radovudo");
}

TEST(FilePaths, TwoNamesOfOneFileCompareEqualByTheirBytes)
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/velquine-paths-"
        + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/caf\xE9") << "one";
    std::ofstream(folder + "/caf\xE8") << "two";
    std::filesystem::create_symlink(folder + "/caf\xE9", folder + "/link");
    EXPECT_EQ(canonicalPath(folder + "/./link"), canonicalPath(folder + "/caf\xE9"));
    EXPECT_NE(canonicalPath(folder + "/caf\xE8"), canonicalPath(folder + "/caf\xE9"));
    EXPECT_TRUE(canonicalPath(folder + "/caf\xE9").ends_with("/caf\xE9"));
    EXPECT_EQ(absolutePath(folder + "/x/../gone\xE9"), folder + "/gone\xE9");
    EXPECT_EQ(canonicalPath(folder + "/x/../gone\xE9"), folder + "/gone\xE9") << "a file not there";
    std::filesystem::remove_all(folder);
}

// A folder holding "jump", a link to realdir/deep: "jump/.." is realdir to the kernel, and a path is kept so.
TEST(FilePaths, AnAbsolutePathIsWhereTheKernelFindsTheFileThroughLinkedFolders)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::canonical(fs::temp_directory_path()) / ("velquine-linked-" + std::to_string(::getpid()));
    fs::create_directories(folder / "realdir" / "deep");
    fs::create_symlink("realdir/deep", folder / "jump");
    std::ofstream(folder / "realdir" / "m\xE9.radovudo") << "the map";
    fs::create_symlink("realdir/m\xE9.radovudo", folder / "link.radovudo");
    const std::string top = folder.string();
    EXPECT_EQ(absolutePath(top + "/jump/../m\xE9.radovudo"), top + "/realdir/m\xE9.radovudo");
    EXPECT_EQ(absolutePath(top + "/jump/.."), top + "/realdir");
    EXPECT_EQ(absolutePath(top + "/jump/../new/../n.radovudo"), top + "/realdir/n.radovudo") << "a file not there yet";
    // Relative to the working folder, as a shell user types it.
    const fs::path working = fs::current_path();
    fs::current_path(folder);
    EXPECT_EQ(absolutePath("jump/../m\xE9.radovudo"), top + "/realdir/m\xE9.radovudo");
    fs::current_path(working);
    // A link named last keeps its name (its file is reached through it), and is one file with its target.
    EXPECT_EQ(absolutePath(top + "/jump/../../link.radovudo"), top + "/link.radovudo");
    EXPECT_EQ(canonicalPath(top + "/link.radovudo"), absolutePath(top + "/jump/../m\xE9.radovudo"));
    fs::remove_all(folder);
}

// A name that is not UTF-8 text is offered as one that names no other file beside it.
TEST(FilePaths, ANameAsTextNamesNoOtherFileInItsFolder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("velquine-names-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "caf\xE9.radovudo") << "the map";
    std::ofstream(folder / "caf\xEF\xBF\xBD.radovudo") << "another map";
    EXPECT_EQ(nameAsText(folder.string(), "caf\xE9", "radovudo"), "caf_.radovudo");
    std::ofstream(folder / "caf_.radovudo") << "a third map";
    fs::create_symlink("nowhere", folder / "caf_ 2.radovudo");
    EXPECT_EQ(nameAsText(folder.string(), "caf\xE9", "radovudo"), "caf_ 3.radovudo");
    EXPECT_EQ(nameAsText(folder.string(), "caf\xC3\xA9 \xFF\xFE", ""), "caf\xC3\xA9 __");
    // A name of text is offered as it is, whatever is there (the map's own file, most often).
    EXPECT_EQ(nameAsText(folder.string(), "caf_", "radovudo"), "caf_.radovudo");
    fs::remove_all(folder);
}
