// Files read for pictures: only a regular file within the bound, read in pieces that a stop ends, and every other
// file refused with the reason, at once, whatever it is named; the files of one drop share one bound.

#include "platform/FileKind.h"
#include "platform/PictureFile.h"
#include "platform/PictureReading.h"

#include "picture/PictureReader.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempFiles.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

PictureFile::Read readAtOnce(const std::string& path, std::int64_t most = PictureFile::largest)
{
    QElapsedTimer took;
    took.start();
    PictureFile::Read read = PictureFile::read(path, [] { return false; }, most);
    EXPECT_LT(took.elapsed(), 2000) << path;
    return read;
}

} // namespace

TEST(PictureFile, OnlyARegularFileWithinTheBoundIsReadAndAnyOtherIsRefusedAtOnceWithTheReason)
{
    const Folder folder;
    writeBytes(folder / "picture.png", "the bytes of a picture");
    PictureFile::Read read = readAtOnce(folder / "picture.png");
    ASSERT_TRUE(read.bytes);
    EXPECT_EQ(std::string(read.bytes->begin(), read.bytes->end()), "the bytes of a picture");
    EXPECT_TRUE(read.refusal.empty());

    // A pipe no one writes to, a device that never ends, a folder and the kernel's own files.
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    ::mkdir((folder / "folder.png").c_str(), 0700);
    for (const auto& [path, kind] : {std::pair(folder / "fifo.png", FileKind::pipe),
                                     std::pair(std::string("/dev/zero"), FileKind::device),
                                     std::pair(folder / "folder.png", FileKind::folder),
                                     std::pair(std::string("/proc/self/status"), FileKind::ofTheKernel),
                                     std::pair(std::string("/sys/kernel/uevent_seqnum"), FileKind::ofTheKernel)}) {
        read = readAtOnce(path);
        EXPECT_FALSE(read.bytes) << path;
        EXPECT_EQ(read.refusal, notAFileReason(kind)) << path;
        EXPECT_FALSE(read.tooLarge);
    }

    // 20 GB that say so, and a file past a smaller bound: refused as too large, nothing allocated for them.
    makeSparse(folder / "huge.png", std::int64_t(20) << 30);
    read = readAtOnce(folder / "huge.png");
    EXPECT_FALSE(read.bytes);
    EXPECT_TRUE(read.tooLarge);
    EXPECT_EQ(read.refusal, "It is larger than 256 MB, more than a picture Velquine reads.");
    makeSparse(folder / "three.png", std::int64_t(3) << 20);
    EXPECT_TRUE(readAtOnce(folder / "three.png", std::int64_t(2) << 20).tooLarge);
    read = readAtOnce(folder / "three.png", std::int64_t(3) << 20);
    ASSERT_TRUE(read.bytes);
    EXPECT_EQ(read.bytes->size(), std::size_t(3) << 20);

    read = readAtOnce(folder / "missing.png");
    EXPECT_FALSE(read.bytes);
    EXPECT_EQ(read.refusal, "There is no such file.");
}

// A read asks whether to stop before each piece, and stops there: nothing is handed back, and no refusal.
TEST(PictureFile, AReadStopsBetweenTwoPiecesWhenAskedTo)
{
    const Folder folder;
    makeSparse(folder / "big.png", std::int64_t(64) << 20);
    int asked = 0;
    const PictureFile::Read read = PictureFile::read(folder / "big.png", [&asked] { return ++asked == 3; });
    EXPECT_TRUE(read.stopped());
    EXPECT_FALSE(read.bytes);
    EXPECT_EQ(asked, 3);
    // Read whole, it was asked once for each piece and once more at its end.
    asked = 0;
    ASSERT_TRUE(PictureFile::read(folder / "big.png", [&asked] { return ++asked < 0; }).bytes);
    EXPECT_EQ(asked, 65);
}

// The files of one reading share one bound: a file past what is left of it is refused as such, and the files
// before are read. Bytes more than the reader's memory could hold are refused as it would refuse them, without
// starting it.
TEST(PictureFile, TheFilesReadTogetherShareOneBoundAndBytesPastTheReadersMemoryAreRefused)
{
    const Folder folder;
    makeSparse(folder / "first.png", std::int64_t(2) << 20);
    makeSparse(folder / "second.png", std::int64_t(2) << 20);
    writeBytes(folder / "third.txt", "no picture");
    PictureReading::setReaderPath(folder / "no-reader"); // refuses every picture it is handed as not started
    std::vector<PictureRead> reads(3);
    std::vector<std::size_t> sizes(3);
    const auto note = [&](std::size_t index, PictureRead read, const Bytes& bytes) {
        reads[index] = std::move(read);
        sizes[index] = bytes.size();
        return true;
    };
    EXPECT_TRUE(PictureReading::readFilesWaiting({folder / "first.png", folder / "second.png", folder / "third.txt"},
                                                 "Reading", note, std::int64_t(3) << 20));
    EXPECT_EQ(sizes[0], std::size_t(2) << 20);
    EXPECT_EQ(reads[0].refusal, PictureReading::notStarted());
    EXPECT_EQ(sizes[1], 0u);
    EXPECT_EQ(reads[1].refusal, "The files dropped together are larger than 3 MB; this one was not read.");
    EXPECT_EQ(sizes[2], 10u);
    EXPECT_EQ(reads[2].refusal, PictureReading::notStarted());
    EXPECT_TRUE(reads[2].answered);

    // A reading that stops hands on nothing more, and says so.
    int handed = 0;
    const auto count = [&](std::size_t, PictureRead, const Bytes&) { return ++handed < 1; };
    EXPECT_TRUE(PictureReading::readFilesWaiting({folder / "third.txt", folder / "third.txt"}, "Reading", count));
    EXPECT_EQ(handed, 1);

    // 150 MB are more than a reader of 400 MB holds twice and decodes: refused before any reader starts.
    PictureReading::Limits limits;
    ASSERT_EQ(limits.memoryMegabytes, 400);
    const auto large = std::make_shared<const Bytes>(std::size_t(150) << 20, std::uint8_t(0));
    PictureReading::read({large, std::make_shared<const Bytes>(Bytes{1, 2})}, limits, nullptr,
                         [&](std::size_t index, PictureRead read) { reads[index] = std::move(read); });
    PictureReading::setReaderPath({});
    EXPECT_EQ(reads[0].refusal, "The picture needed more than 400 MB to read.");
    EXPECT_EQ(reads[1].refusal, PictureReading::notStarted());
}
