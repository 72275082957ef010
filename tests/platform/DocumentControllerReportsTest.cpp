// A save that works withdraws the failure reported, whichever way it was made.

#include "DocumentControllerFixture.h"

#include <gtest/gtest.h>

#include "platform/WriteFailures.h"

using namespace velquine;
using namespace velquine::test;

// A report is told once, and withdrawn once, when what it told no longer holds; a document let go is forgotten.
TEST_F(ControllerTest, TheFailuresOfWritesAreToldOnceAndWithdrawnOnce)
{
    TextDocument& document = open("a.txt", "one");
    TextDocument& other = open("b.txt", "one");
    WriteFailures failures(host);
    host.log.clear();
    failures.failed(document, StandingReport::saveFailure, "full");
    failures.failed(document, StandingReport::saveFailure, "still full");
    failures.failed(document, StandingReport::recoveryCopyFailure, "no room");
    failures.failed(other, StandingReport::saveFailure, "full");
    failures.ended(document, StandingReport::saveFailure);
    failures.ended(document, StandingReport::saveFailure);
    failures.ended(other, StandingReport::recoveryCopyFailure);
    failures.failed(document, StandingReport::saveFailure, "full again");
    failures.forget(other);
    failures.ended(other, StandingReport::saveFailure);
    EXPECT_EQ(host.log, (std::vector<std::string>{"save error a.txt: full", "copy error a.txt: no room",
                                                  "save error b.txt: full", "save error gone a.txt",
                                                  "save error a.txt: full again"}));
}

// A failed save and its report, then a save that works in each way a save is made: Save, Save As, the saves of
// the program's quiet end and of a closing review. Each withdraws the report once.
TEST_F(ControllerTest, EverySaveThatWorksWithdrawsTheFailureReported)
{
    TextDocument& document = open("a.txt", "one");
    int edits = 0;
    // An automatic save fails and is told; then, with no write under way, the file can be written again, and the
    // next save, the one the caller makes at once, is the first to work.
    const auto failAutomatically = [&](const std::string& name) {
        document.ownFile->readOnly = true;
        const long told = countOf(host.log, "save error " + name + ": Permission denied");
        document.edit("edit " + std::to_string(++edits));
        ASSERT_TRUE(waitUntil([&] { return countOf(host.log, "save error " + name + ": Permission denied") == told + 1; }));
        ASSERT_TRUE(waitUntil([&] { return !controller.isWriting(document); }));
        document.ownFile->readOnly = false;
    };

    failAutomatically("a.txt");
    EXPECT_TRUE(controller.saveDocument(document));
    EXPECT_EQ(countOf(host.log, "save error gone a.txt"), 1);

    failAutomatically("a.txt");
    host.savePaths = {path("b.txt")};
    EXPECT_TRUE(controller.saveDocumentAs(document));
    EXPECT_EQ(readFile(path("b.txt")), "edit 2");
    EXPECT_EQ(countOf(host.log, "save error gone b.txt"), 1);

    failAutomatically("b.txt");
    controller.autosaveAllQuietly();
    EXPECT_EQ(readFile(path("b.txt")), "edit 3");
    EXPECT_EQ(countOf(host.log, "save error gone b.txt"), 2);

    failAutomatically("b.txt");
    EXPECT_TRUE(controller.shouldCloseDocument(document));
    EXPECT_EQ(readFile(path("b.txt")), "edit 4");
    EXPECT_EQ(countOf(host.log, "save error gone b.txt"), 3);
    EXPECT_EQ(countOf(host.log, "save error gone a.txt"), 1);
}
