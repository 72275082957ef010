// Files read whole from outside within a bound: opened once and judged by what was opened, only a regular file
// read, any other refused at once as what it is in one wording; a size past the bound refused before a byte is
// read, and a file that grows while it is read stopped one byte past the bound.

#include "platform/BoundedFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempFiles.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

// The bytes this thread has read through the system so far. Between two counts lie the bytes read meanwhile and
// the reading of the first count itself: some hundred bytes.
std::int64_t bytesReadByThisThread()
{
    std::ifstream io("/proc/thread-self/io");
    std::string name;
    std::int64_t value = -1;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    ADD_FAILURE() << "no count of the bytes read";
    return -1;
}

} // namespace

TEST(BoundedFile, OnlyARegularFileWithinTheBoundIsReadAndAnyOtherIsRefusedAsWhatItIs)
{
    const Folder folder;
    writeBytes(folder / "list.txt", "Home\n\tGarden\n");
    BoundedFile::Read read = BoundedFile::read(folder / "list.txt", 100);
    EXPECT_EQ(read.outcome, BoundedFile::Outcome::read);
    EXPECT_EQ(read.bytes, "Home\n\tGarden\n");
    EXPECT_FALSE(BoundedFile(folder / "list.txt").refusal());

    // A pipe no one writes to (opened, it would wait for ever), a device that never ends, a folder, a socket's
    // place and the kernel's own files, which state a size of nothing.
    ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0600), 0);
    ::mkdir((folder / "folder.txt").c_str(), 0700);
    const std::vector<std::pair<std::string, FileKind>> others{
        {folder / "fifo.txt", FileKind::pipe},
        {"/dev/zero", FileKind::device},
        {folder / "folder.txt", FileKind::folder},
        {"/proc/self/status", FileKind::ofTheKernel},
        {"/sys/kernel/uevent_seqnum", FileKind::ofTheKernel},
    };
    for (const auto& [path, kind] : others) {
        read = BoundedFile::read(path, std::int64_t(64) << 20);
        EXPECT_EQ(read.outcome, BoundedFile::Outcome::notRegular) << path;
        EXPECT_EQ(read.kind, kind) << path;
        EXPECT_TRUE(read.bytes.empty()) << path;
        EXPECT_EQ(BoundedFile(path).refusal(), notAFileReason(kind)) << path;
        EXPECT_FALSE(BoundedFile(path).firstBytes(16)) << path;
    }
    EXPECT_EQ(notAFileReason(FileKind::folder), "It is a folder, not a file.");
    EXPECT_EQ(notAFileReason(FileKind::pipe), "It is a pipe, not a file.");
    EXPECT_EQ(notAFileReason(FileKind::device), "It is a device, not a file.");
    EXPECT_EQ(notAFileReason(FileKind::socket), "It is a socket, not a file.");

    // At the bound a file is read; past it, not.
    makeSparse(folder / "three.txt", std::int64_t(3) << 20);
    EXPECT_EQ(BoundedFile::read(folder / "three.txt", (std::int64_t(3) << 20) - 1).outcome,
              BoundedFile::Outcome::tooLarge);
    read = BoundedFile::read(folder / "three.txt", std::int64_t(3) << 20);
    ASSERT_EQ(read.outcome, BoundedFile::Outcome::read);
    EXPECT_EQ(read.bytes.size(), std::size_t(3) << 20);

    read = BoundedFile::read(folder / "missing.txt", 100);
    EXPECT_EQ(read.outcome, BoundedFile::Outcome::unopenable);
    EXPECT_EQ(read.error, ENOENT);
    EXPECT_EQ(BoundedFile(folder / "missing.txt").refusal(), "There is no such file.");
    EXPECT_EQ(unreadableReason(EACCES), "It could not be read: Permission denied.");
}

// A file whose stated size is past the bound is refused before a byte is read: nothing is read, and the read
// never asks whether to stop (it would be asked before its first piece).
TEST(BoundedFile, AStatedSizePastTheBoundIsRefusedBeforeAnythingIsRead)
{
    const Folder folder;
    makeSparse(folder / "huge.opml", std::int64_t(2) << 30);
    int asked = 0;
    const std::int64_t before = bytesReadByThisThread();
    const BoundedFile::Read read =
        BoundedFile::read(folder / "huge.opml", std::int64_t(64) << 20, [&asked] { return ++asked > 0; });
    const std::int64_t readNow = bytesReadByThisThread() - before;
    EXPECT_EQ(read.outcome, BoundedFile::Outcome::tooLarge);
    EXPECT_EQ(asked, 0);
    EXPECT_LT(readNow, 4096) << "bytes of the file were read";
}

// A file that states less than it gives (here: it grows by a piece each time the read asks whether to stop) is
// stopped one byte past the bound, not read to its end, nor a byte further.
TEST(BoundedFile, AFileThatGrowsWhileItIsReadIsStoppedOneBytePastTheBound)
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
    const std::int64_t before = bytesReadByThisThread();
    const BoundedFile::Read read = BoundedFile::read(path, most, grow);
    const std::int64_t readNow = bytesReadByThisThread() - before;
    EXPECT_EQ(read.outcome, BoundedFile::Outcome::tooLarge);
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_EQ(asked, 4) << "the read ends with the piece that passes the bound";
    // The count of this thread's reads holds the reading of the count too: a few hundred bytes at most.
    EXPECT_GE(readNow, most + 1);
    EXPECT_LT(readNow, most + 1 + 1024) << "read past the bound by " << readNow - most - 1;

    // Asked to stop before a piece, it stops there with nothing.
    asked = 0;
    const BoundedFile::Read stopped = BoundedFile::read(path, std::int64_t(64) << 20, [&asked] { return ++asked == 2; });
    EXPECT_EQ(stopped.outcome, BoundedFile::Outcome::stopped);
    EXPECT_TRUE(stopped.bytes.empty());
}

// What was opened is what is read, and what a reader that opens files by name reads through openedPath(): a pipe
// put in the file's place afterwards is neither read nor waited for.
TEST(BoundedFile, WhatWasOpenedIsReadWhateverThePathNamesAfterwards)
{
    const Folder folder;
    const std::string path = folder / "map.radovudo";
    writeBytes(path, "the map");
    const BoundedFile file(path);
    ASSERT_TRUE(file.readable());
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string named = file.openedPath();
    std::future<std::string> read = std::async(std::launch::async, [&] {
        return file.read(100).bytes + "|" + file.firstBytes(3).value_or("none") + "|" + fileBytes(named);
    });
    const bool answered = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!answered)
        releasePipe(path); // the read goes on, and the test fails
    ASSERT_TRUE(answered) << "the pipe was waited for";
    EXPECT_EQ(read.get(), "the map|the|the map");
    EXPECT_EQ(BoundedFile(path).refusal(), notAFileReason(FileKind::pipe));
}
