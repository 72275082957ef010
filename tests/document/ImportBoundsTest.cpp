// Files opened as outlines are bounded by what a stranger may choose: a file larger than an outline file may be, or
// one that is no file at all, is refused with a sentence before it is read; an outline of more nodes than a map
// holds is refused before its nodes are made; and memory running out is told in a sentence of ours, never in the
// library's words.

#include "DocumentFilesTestSupport.h"

#include "document/VQDocumentFiles.h"
#include "exchange/OutlineFile.h"
#include "model/graph/NodeUID.h"
#include "platform/FileKind.h"
#include "platform/UserReason.h"
#include "support/TempFiles.h"

#include <chrono>
#include <cstdio>
#include <future>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velquine;
using namespace velquine::testing;

namespace {

class ImportBounds : public DocumentTest {
protected:
    // The error of reading the file into a fresh document as the framework does, or nothing.
    static std::optional<std::string> importError(const std::string& path, const std::string& type = {})
    {
        VQDocument into;
        std::optional<std::string> error;
        into.readFromURL(path, type, &error);
        return error;
    }
};

// The address space this process has mapped now, in bytes.
std::uint64_t mappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmSize:"))
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

} // namespace

// 2 GB that say so, of every kind read as an outline: refused with the sentence by their size alone (the readers
// would have said something else of 2 GB of zero bytes, or taken gigabytes reading them).
TEST_F(ImportBounds, AnOutlineFileLargerThanTheBoundIsRefusedWithASentenceBeforeItIsRead)
{
    const Folder folder;
    for (const char* name : {"big.txt", "big.md", "big.rtf", "big.docx", "big.opml"}) {
        makeSparse(folder / name, std::int64_t(2) << 30);
        EXPECT_EQ(importError(folder / name), OutlineFile::tooLarge()) << name;
    }
    EXPECT_EQ(OutlineFile::tooLarge(), "It is larger than 64 MB, more than Velquine reads as an outline.");
    // Within the bound the same file is read.
    writeBytes(folder / "small.txt", "Home\n\tGarden\n");
    EXPECT_FALSE(importError(folder / "small.txt"));
}

// A pipe named as a map or an outline is refused as what it is at once, in the words every reader uses: opening
// it to read would wait for a writer for ever. Should the read wait, the test lets it go on by writing nothing and
// fails.
TEST_F(ImportBounds, APipeIsRefusedAsAPipeNotWaitedFor)
{
    const Folder folder;
    for (const char* name : {"fifo.txt", "fifo.opml", "fifo.radovudo", "fifo"}) {
        const std::string path = folder / name;
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // Read on a worker, as the program reads a file it opens.
        const auto into = std::make_shared<VQDocument>();
        std::future<std::optional<std::string>> error = std::async(std::launch::async, [into, path] {
            std::optional<std::string> refusal;
            into->readFromURL(path, {}, &refusal);
            return refusal;
        });
        const bool answered = error.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!answered)
            releasePipe(path);
        EXPECT_TRUE(answered) << name << " was waited for";
        EXPECT_EQ(error.get(), notAFileReason(FileKind::pipe)) << name;
    }
}

// A text of more lines than a map may hold nodes is refused with its count before a node is made (no identifier is
// drawn); an OPML outline so large, with its count, having made no more nodes than a map holds.
TEST_F(ImportBounds, AnOutlineOfMoreNodesThanAMapMayHoldIsRefusedBeforeItsNodesAreMade)
{
    const Folder folder;
    const std::uint64_t many = VQDocumentFiles::maximumNodeCount + 1;
    std::string text;
    for (std::uint64_t i = 0; i < many; ++i)
        text += "a\n";
    writeBytes(folder / "many.txt", text);
    const std::int64_t before = nextNodeUID();
    EXPECT_EQ(importError(folder / "many.txt"), VQDocumentFiles::tooManyNodesMessage(many));
    EXPECT_EQ(nextNodeUID(), before + 1) << "no node was made";

    std::string opml = "<opml version=\"2.0\"><body>";
    for (std::uint64_t i = 0; i < many; ++i)
        opml += "<outline/>";
    writeBytes(folder / "many.opml", opml + "</body></opml>");
    EXPECT_EQ(importError(folder / "many.opml"), VQDocumentFiles::tooManyNodesMessage(many));
}

// Memory running out in the middle of an import (here: a child process allowed too little address space for a
// one-line text within the bound) is told in a sentence of ours.
TEST_F(ImportBounds, RunningOutOfMemoryInAnImportIsToldInASentenceNeverInTheLibrarysWords)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "The sanitizer's allocator ends the process at an address-space limit instead of throwing";
#endif
    const Folder folder;
    const std::size_t size = std::size_t(48) << 20;
    writeBytes(folder / "line.txt", std::string(size, 'x'));
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        // Room for the file's bytes and a copy or two, not for all the copies the import makes.
        const rlimit limit{mappedBytes() + 3 * size, mappedBytes() + 3 * size};
        std::string error = "no limit";
        if (::setrlimit(RLIMIT_AS, &limit) == 0)
            error = importError(folder / "line.txt").value_or("read whole");
        [[maybe_unused]] const ssize_t written = ::write(channel[1], error.data(), error.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 1200 && ended == 0; ++waited) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            ::usleep(100000);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    std::string error(4096, '\0');
    const ssize_t got = ::read(channel[0], error.data(), error.size());
    ::close(channel[0]);
    error.resize(got > 0 ? std::size_t(got) : 0);
    ASSERT_NE(ended, 0) << "the import in the child did not end";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(error, UserReason::tooLargeToOpen);
    EXPECT_EQ(error.find("bad_alloc"), std::string::npos) << error;
}
