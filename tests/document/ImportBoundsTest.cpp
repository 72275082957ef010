// Files opened as outlines are bounded by what a stranger may choose: a file larger than an outline file may be, or
// one that is no file at all, is refused with a sentence before it is read; an outline of more nodes than a map
// holds is refused before its nodes are made; and memory running out is told in a sentence of ours, never in the
// library's words. With a bound gone, each test fails fast on small inputs, or in a process of its own whose
// address space is limited: none reads gigabytes.

#include "DocumentFilesTestSupport.h"

#include "document/VQDocumentFiles.h"
#include "exchange/OutlineFile.h"
#include "model/graph/NodeUID.h"
#include "platform/FileKind.h"
#include "platform/UserReason.h"
#include "support/AddressSpaceLimit.h"
#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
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

constexpr const char* importedFile = "VELQUINE_TEST_IMPORTED_FILE";
constexpr const char* addressSpaceRoom = "VELQUINE_TEST_ADDRESS_SPACE_ROOM";
constexpr std::string_view errorMark = "import error: ";

} // namespace

// A file of every kind read as an outline, a byte larger than the bound: refused with the sentence by its size
// alone. (Read, the readers would say something else of its zero bytes.) Within the bound the same file is read.
TEST_F(ImportBounds, AnOutlineFileLargerThanTheBoundIsRefusedWithASentenceBeforeItIsRead)
{
    const Folder folder;
    for (const char* name : {"big.txt", "big.md", "big.rtf", "big.docx", "big.opml"}) {
        makeSparse(folder / name, OutlineFile::largest + 1);
        EXPECT_EQ(importError(folder / name), OutlineFile::tooLarge()) << name;
    }
    EXPECT_EQ(OutlineFile::tooLarge(), "It is larger than 64 MB, more than Velquine reads as an outline.");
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
    std::int64_t before = 0;
    // Markdown counts its lines by its own reading: items under a heading, the heading itself.
    for (const auto& [name, outline] : {std::pair("many.txt", text), std::pair("many.md", "# Heading\n- " + text)}) {
        writeBytes(folder / name, outline);
        before = nextNodeUID();
        EXPECT_EQ(importError(folder / name), VQDocumentFiles::tooManyNodesMessage(many + (name == std::string("many.md"))))
            << name;
        EXPECT_EQ(nextNodeUID(), before + 1) << name << ": no node was made";
    }

    std::string opml = "<opml version=\"2.0\"><body>";
    for (std::uint64_t i = 0; i < many; ++i)
        opml += "<outline/>";
    writeBytes(folder / "many.opml", opml + "</body></opml>");
    // The outline's nodes are numbered from 0 and raise the counter past the last: from 0, it counts them.
    before = nodeUIDCounter();
    resetNodeUIDCounterForTesting(0);
    EXPECT_EQ(importError(folder / "many.opml"), VQDocumentFiles::tooManyNodesMessage(many));
    const std::int64_t made = nodeUIDCounter();
    resetNodeUIDCounterForTesting(std::max(before, made));
    EXPECT_GT(made, 0);
    EXPECT_LE(made, std::int64_t(VQDocumentFiles::maximumNodeCount)) << "nodes made past the most a map holds";
}

// Run by the next test in a fresh process of this program: reads the file named in the environment into a
// document with the address space limited to what is mapped now and the room named there, and prints the error.
TEST_F(ImportBounds, DISABLED_ReadsTheFileNamedWithLittleAddressSpace)
{
    if (qEnvironmentVariableIsEmpty(importedFile) || qEnvironmentVariableIsEmpty(addressSpaceRoom))
        GTEST_SKIP() << "Run by the test below, which names the file";
    const AddressSpaceLimit limit(std::stoull(qEnvironmentVariable(addressSpaceRoom).toStdString()));
    const std::string error = importError(qEnvironmentVariable(importedFile).toStdString()).value_or("read whole");
    std::cout << '\n' << errorMark << error << '\n' << std::flush;
}

// Memory running out in the middle of an import (here: a process of its own allowed too little address space for
// a one-line text within the bound) is told in a sentence of ours. The process is started afresh, never forked
// from this one, whose threads leave a forked child only the calls that are safe in a signal handler.
TEST_F(ImportBounds, RunningOutOfMemoryInAnImportIsToldInASentenceNeverInTheLibrarysWords)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The sanitizer's allocator ends the process at an address-space limit instead of throwing";
#endif
    const Folder folder;
    const std::size_t size = std::size_t(48) << 20;
    writeBytes(folder / "line.txt", std::string(size, 'x'));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(importedFile), QString::fromStdString(folder / "line.txt"));
    // Room for the file's bytes and a copy or two, not for all the copies the import makes.
    environment.insert(QString::fromLatin1(addressSpaceRoom), QString::number(3 * size));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ImportBounds.DISABLED_ReadsTheFileNamedWithLittleAddressSpace")});
    ASSERT_TRUE(child.waitForStarted(60000));
    const bool ended = child.waitForFinished(300000);
    if (!ended)
        child.kill();
    const std::string output = child.readAllStandardOutput().toStdString();
    ASSERT_TRUE(ended) << "the import in the child did not end";
    const std::size_t mark = output.find(errorMark);
    ASSERT_NE(mark, std::string::npos) << output;
    const std::string error = output.substr(mark + errorMark.size(), output.find('\n', mark) - mark - errorMark.size());
    EXPECT_EQ(error, UserReason::tooLargeToOpen);
    EXPECT_EQ(error.find("bad_alloc"), std::string::npos) << error;
}
