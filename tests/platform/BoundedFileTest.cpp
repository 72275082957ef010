// Files read whole from outside within a bound: only a regular file, refused at once as what it is otherwise; a
// size past the bound refused before a byte is read, and a file that grows while it is read stopped one byte past
// the bound.

#include "platform/BoundedFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempFiles.h"

using namespace velquine;
using namespace velquine::testing;

TEST(BoundedFile, OnlyARegularFileWithinTheBoundIsReadAndAnyOtherIsRefusedAsWhatItIs)
{
    const Folder folder;
    writeBytes(folder / "list.txt", "Home\n\tGarden\n");
    BoundedFile::Read read = BoundedFile::read(folder / "list.txt", 100);
    EXPECT_EQ(read.outcome, BoundedFile::Outcome::read);
    EXPECT_EQ(read.bytes, "Home\n\tGarden\n");

    // A pipe no one writes to (opened, it would wait for ever), a device that never ends, a folder, a socket's
    // place and the kernel's own files, which state a size of nothing.
    ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0600), 0);
    ::mkdir((folder / "folder.txt").c_str(), 0700);
    const std::vector<std::pair<std::string, BoundedFile::Kind>> others{
        {folder / "fifo.txt", BoundedFile::Kind::pipe},
        {"/dev/zero", BoundedFile::Kind::device},
        {folder / "folder.txt", BoundedFile::Kind::folder},
        {"/proc/self/status", BoundedFile::Kind::ofTheKernel},
        {"/sys/kernel/uevent_seqnum", BoundedFile::Kind::ofTheKernel},
    };
    for (const auto& [path, kind] : others) {
        read = BoundedFile::read(path, std::int64_t(64) << 20);
        EXPECT_EQ(read.outcome, BoundedFile::Outcome::notRegular) << path;
        EXPECT_EQ(read.kind, kind) << path;
        EXPECT_TRUE(read.bytes.empty()) << path;
    }

    // 2 GB that say so: refused before anything is read or allocated. At the bound a file is read; past it, not.
    makeSparse(folder / "huge.opml", std::int64_t(2) << 30);
    EXPECT_EQ(BoundedFile::read(folder / "huge.opml", std::int64_t(64) << 20).outcome, BoundedFile::Outcome::tooLarge);
    makeSparse(folder / "three.txt", std::int64_t(3) << 20);
    EXPECT_EQ(BoundedFile::read(folder / "three.txt", (std::int64_t(3) << 20) - 1).outcome,
              BoundedFile::Outcome::tooLarge);
    read = BoundedFile::read(folder / "three.txt", std::int64_t(3) << 20);
    ASSERT_EQ(read.outcome, BoundedFile::Outcome::read);
    EXPECT_EQ(read.bytes.size(), std::size_t(3) << 20);

    read = BoundedFile::read(folder / "missing.txt", 100);
    EXPECT_EQ(read.outcome, BoundedFile::Outcome::unopenable);
    EXPECT_EQ(read.error, ENOENT);
}

// A file that states less than it gives (here: it grows by a piece each time the read asks whether to stop) is
// stopped one byte past the bound, not read to its end.
TEST(BoundedFile, AFileThatGrowsWhileItIsReadIsStoppedPastTheBound)
{
    const Folder folder;
    const std::string path = folder / "growing.txt";
    writeBytes(path, "");
    const std::string piece(BoundedFile::piece, 'a');
    int asked = 0;
    const auto grow = [&] {
        if (++asked <= 16)
            std::ofstream(path, std::ios::binary | std::ios::app) << piece;
        return false;
    };
    const std::int64_t most = std::int64_t(BoundedFile::piece) * 3 + 10;
    const BoundedFile::Read read = BoundedFile::read(path, most, grow);
    EXPECT_EQ(read.outcome, BoundedFile::Outcome::tooLarge);
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_EQ(asked, 4) << "the read ends with the piece that passes the bound";

    // Asked to stop before a piece, it stops there with nothing.
    asked = 0;
    const BoundedFile::Read stopped = BoundedFile::read(path, std::int64_t(64) << 20, [&asked] { return ++asked == 2; });
    EXPECT_EQ(stopped.outcome, BoundedFile::Outcome::stopped);
    EXPECT_TRUE(stopped.bytes.empty());
}
