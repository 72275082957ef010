// A save that failed is tried again by itself, at a growing pace, until one works.

#include "DocumentControllerFixture.h"

#include <gtest/gtest.h>

#include "platform/WriteFailures.h"
#include "support/ReadOnlyFolder.h"

#include <sys/stat.h>

using namespace velquine;
using namespace velquine::test;

// The file's folder can only be read: the automatic save fails and is told once. It is tried again without any
// change, each try waiting at least twice as long as the one before; once the folder can be written again, a try
// writes the map and the report goes. A failure after that is told again.
TEST_F(ControllerTest, AFailedSaveIsTriedAgainByItselfAtGrowingIntervalsUntilOneWorks)
{
    TextDocument& document = open("a.txt", "one");
    document.ownFile->readOnly = true;
    document.edit("two");
    ASSERT_TRUE(waitUntil([&] { return document.ownFile->triesSoFar().size() >= 5; }, waitPatience));
    EXPECT_EQ(countOf(host.log, "save error a.txt: Permission denied"), 1);
    EXPECT_EQ(readFile(path("a.txt")), "one");
    // A timer may fire a little early; the waits are 30, 60, 120 and 240 ms.
    const auto tries = document.ownFile->triesSoFar();
    for (std::size_t next = 1; next < 5; ++next) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(tries[next] - tries[next - 1]);
        EXPECT_GE(wait.count(), 27 << (next - 1)) << "try " << next;
    }

    document.ownFile->readOnly = false;
    ASSERT_TRUE(waitUntil([&] { return !document.isDocumentEdited(); }, waitPatience));
    EXPECT_EQ(readFile(path("a.txt")), "two");
    EXPECT_TRUE(waitUntil([&] { return !controller.isWriting(document); }));
    EXPECT_EQ(countOf(host.log, "save error gone a.txt"), 1);
    // Nothing left to save: no more tries.
    const std::size_t triesThen = document.ownFile->triesSoFar().size();
    spin(300);
    EXPECT_EQ(document.ownFile->triesSoFar().size(), triesThen);

    // After a save that worked, the next failure is told again.
    document.ownFile->readOnly = true;
    document.edit("three");
    ASSERT_TRUE(waitUntil([&] { return countOf(host.log, "save error a.txt: Permission denied") == 2; }, waitPatience));
    document.ownFile->readOnly = false;
    EXPECT_TRUE(waitUntil([&] { return readFile(path("a.txt")) == "three"; }, waitPatience));
}

// The pace of the tries: the first wait, then twice as long each time up to a minute (a longer first wait stands),
// for as long as the saves fail; a save that works starts it afresh.
TEST_F(ControllerTest, AFailedSaveIsTriedAgainAtADoublingPace)
{
    TextDocument& document = open("a.txt", "one");
    TextDocument& other = open("b.txt", "one");
    WriteFailures failures(host);
    using std::chrono::milliseconds;
    for (const long expected : {500, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000})
        EXPECT_EQ(failures.retryDelay(document, milliseconds(500)).count(), expected);
    for (int failure = 0; failure < 1000; ++failure)
        EXPECT_EQ(failures.retryDelay(document, milliseconds(500)).count(), 60000) << failure;
    EXPECT_EQ(failures.retryDelay(other, milliseconds(0)).count(), 1);
    EXPECT_EQ(failures.retryDelay(other, std::chrono::hours(2)), std::chrono::hours(2));
    EXPECT_EQ(failures.retryDelay(other, std::chrono::hours(2)), std::chrono::hours(2));
    // Only a save that works starts the pace afresh.
    failures.ended(document, StandingReport::recoveryCopyFailure);
    EXPECT_EQ(failures.retryDelay(document, milliseconds(500)).count(), 60000);
    failures.ended(document, StandingReport::saveFailure);
    EXPECT_EQ(failures.retryDelay(document, milliseconds(500)).count(), 500);
    failures.forget(document);
    EXPECT_EQ(failures.retryDelay(document, milliseconds(500)).count(), 500);
}

// Closing a map whose save fails asks what to do with its changes. While the question is open the save is not
// tried again, so that it cannot write what the answer may throw away; answered Cancel, it is tried again.
TEST_F(ControllerTest, TheFailedSaveOfAClosingMapWaitsForTheAnswer)
{
    TextDocument& document = open("a.txt", "one");
    controller.setAutosaveDelay(std::chrono::hours(1));
    document.edit("two");
    document.ownFile->readOnly = true;
    controller.setAutosaveDelay(std::chrono::milliseconds(30));
    host.saveAnswers = {SaveChangesAnswer::cancel};
    std::size_t triesWhileAsking = 0;
    host.whileAsking = [&](Document&) {
        document.ownFile->readOnly = false;
        const std::size_t before = document.ownFile->triesSoFar().size();
        spin(300); // ten waits of the first retry
        triesWhileAsking = document.ownFile->triesSoFar().size() - before;
    };
    EXPECT_FALSE(controller.shouldCloseDocument(document));
    EXPECT_EQ(triesWhileAsking, 0u);
    EXPECT_EQ(countOf(host.log, "read save error a.txt: Permission denied"), 1);
    EXPECT_TRUE(waitUntil([&] { return readFile(path("a.txt")) == "two" && !document.isDocumentEdited(); }, waitPatience));
}

namespace {

long linesWith(const LogCapture& log, const std::string& fragment)
{
    const std::vector<std::string> lines = log.lines();
    return std::ranges::count_if(lines, [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

} // namespace

// The map's folder can only be read. Every automatic save, the first too, finds out first, by a small file it
// cannot make beside the map, that it cannot work: the map is never written, nor its copy for recovery again
// once it holds the edit. The bar tells the failure once, and that it is tried again. The folder writable again,
// a try saves the map by itself.
TEST_F(ControllerTest, ATryThatCannotWorkWritesNeitherTheMapNorItsCopyAgain)
{
    const std::string maps = path("Maps");
    const std::string recovery = path("recovery");
    std::filesystem::create_directories(maps);
    std::filesystem::create_directories(recovery);
    ::chmod(recovery.c_str(), 0777); // written by the user the superuser acts as below
    TextDocument& document = open("Maps/a.txt", "one");
    LogCapture log;
    {
        velquine::testing::ReadOnlyFolder readOnly(maps);
        controller.setRecoveryFolder(recovery);
        document.edit("two");
        ASSERT_TRUE(waitUntil([&] { return linesWith(log, "a.txt not saved: ") >= 4; }, waitPatience));
        EXPECT_EQ(document.ownFile->triesSoFar().size(), 0u);
        EXPECT_EQ(document.ownFile->copies, 1);
        EXPECT_EQ(linesWith(log, "a.txt not saved: Velquine may not write in \u201c" + maps + "\u201d."), 4)
            << ::testing::PrintToString(log.lines());
        EXPECT_EQ(std::ranges::count_if(host.log, [](const std::string& line) { return line.starts_with("save error"); }), 1);
    }
    ASSERT_TRUE(waitUntil([&] { return readFile(path("Maps/a.txt")) == "two"; }, waitPatience));
    EXPECT_TRUE(waitUntil([&] { return countOf(host.log, "save error gone a.txt") == 1; }));
}

// While the saves fail, another program writes the file: the tries stop, its file is kept, and what the window
// told of the failure gives way to what stands now. Saved later, the user is asked first.
TEST_F(ControllerTest, AFileChangedWhileTheSavesFailIsToldInPlaceOfTheFailure)
{
    TextDocument& document = open("a.txt", "one");
    document.ownFile->readOnly = true;
    document.edit("mine");
    ASSERT_TRUE(waitUntil([&] { return document.ownFile->triesSoFar().size() >= 2; }, waitPatience));
    QThread::msleep(20); // fixed: the clock moves on, so the other program's write changes the modification time
    write("a.txt", "theirs, longer");
    document.ownFile->readOnly = false;
    ASSERT_TRUE(waitUntil([&] { return countOf(host.log, "file changed a.txt") == 1; }, waitPatience));
    const std::size_t tries = document.ownFile->triesSoFar().size();
    spin(300); // ten waits of the first try
    EXPECT_EQ(document.ownFile->triesSoFar().size(), tries);
    EXPECT_EQ(readFile(path("a.txt")), "theirs, longer");
    EXPECT_TRUE(document.isDocumentEdited());

    host.overwrite = true;
    EXPECT_TRUE(controller.saveDocument(document));
    EXPECT_EQ(countOf(host.log, "ask overwrite a.txt"), 1);
    EXPECT_EQ(countOf(host.log, "file changed gone a.txt"), 1);
    EXPECT_EQ(readFile(path("a.txt")), "mine");
}

// Another program saves the file of a map open here (a second program on the map): the next automatic save leaves
// the file alone and tells so in the window at once, once however many saves follow; the changes are kept in the
// copy for recovery. Saved later, the user is asked first.
TEST_F(ControllerTest, AnAutomaticSaveThatFindsTheFileChangedTellsItAtOnceAndKeepsTheChanges)
{
    const std::string recovery = path("Recovery");
    controller.setRecoveryFolder(recovery);
    TextDocument& document = open("a.txt", "one");
    QThread::msleep(20); // fixed: the clock moves on, so the other program's write changes the modification time
    write("a.txt", "theirs");
    document.edit("mine");
    ASSERT_TRUE(waitUntil([&] { return countOf(host.log, "file changed a.txt") == 1; }, waitPatience));
    EXPECT_TRUE(waitUntil([&] { return document.ownFile->copies >= 1; }));
    document.edit("mine, more");
    EXPECT_TRUE(waitUntil([&] { return document.ownFile->copies >= 2; }));
    EXPECT_EQ(countOf(host.log, "file changed a.txt"), 1);
    EXPECT_EQ(readFile(path("a.txt")), "theirs");
    EXPECT_TRUE(document.isDocumentEdited());

    host.overwrite = true;
    EXPECT_TRUE(controller.saveDocument(document));
    EXPECT_EQ(countOf(host.log, "ask overwrite a.txt"), 1);
    EXPECT_EQ(countOf(host.log, "file changed gone a.txt"), 1);
    EXPECT_EQ(readFile(path("a.txt")), "mine, more");
}
