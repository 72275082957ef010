#include "DocumentControllerFixture.h"

#include "base/FilePaths.h"

#include <gtest/gtest.h>

#include "platform/OutOfMemory.h"

using namespace velquine;
using namespace velquine::test;

TEST(DocumentEditedState, DoneUndoneRedoneMoveTheCountAndSavingClearsItOnlyOnSuccess)
{
    QTemporaryDir dir;
    TextDocument document;
    int calls = 0;
    document.setChangeCountCallback([&] { ++calls; });
    document.edit("a");
    document.edit("b");
    document.updateChangeCount(DocumentChange::undone);
    EXPECT_EQ(document.changeCount(), 1);
    document.updateChangeCount(DocumentChange::redone);
    EXPECT_EQ(document.changeCount(), 2);
    EXPECT_EQ(calls, 4);

    std::optional<std::string> error;
    EXPECT_FALSE(document.saveToURL(dir.filePath("no/such/folder.txt").toStdString(), "text", SaveOperation::saveAs, &error));
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_FALSE(document.fileURL());
    EXPECT_TRUE(error && error->starts_with("cannot write"));

    const std::string file = dir.filePath("a.txt").toStdString();
    ASSERT_TRUE(document.saveToURL(file, "text", SaveOperation::saveAs, &error));
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(document.fileURL(), file);
    // Undoing past the saved state is a change too.
    document.updateChangeCount(DocumentChange::undone);
    EXPECT_TRUE(document.isDocumentEdited());

    EXPECT_FALSE(document.fileChangedOnDisk());
    QThread::msleep(20); // fixed: the clock moves on, so another program's write changes the modification time
    std::ofstream(file, std::ios::app) << "more";
    EXPECT_TRUE(document.fileChangedOnDisk());
    ASSERT_TRUE(document.revertToSaved(&error));
    EXPECT_EQ(document.text, "bmore");
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_FALSE(document.fileChangedOnDisk());
}

TEST_F(ControllerTest, AutosavesInPlaceAfterAQuietMomentButNeverAFailedRead)
{
    TextDocument& document = open("a.txt", "one");
    document.edit("two");
    ASSERT_TRUE(waitUntil([&] { return readFile(path("a.txt")) == "two" && !controller.isWriting(document); }));
    EXPECT_FALSE(document.isDocumentEdited());

    TextDocument& failed = open("b.txt", "kept");
    failed.failRead();
    failed.edit("empty");
    spin(120);
    EXPECT_EQ(readFile(path("b.txt")), "kept");
    EXPECT_TRUE(failed.isDocumentEdited());

    // Another program changed the file: the automatic save leaves it alone and the next save asks.
    QThread::msleep(20); // fixed: the clock moves on, so another program's write changes the modification time
    write("a.txt", "theirs");
    document.edit("mine");
    spin(120);
    EXPECT_EQ(readFile(path("a.txt")), "theirs");
    host.overwrite = false;
    EXPECT_FALSE(controller.saveDocument(document));
    EXPECT_EQ(readFile(path("a.txt")), "theirs");
    host.overwrite = true;
    EXPECT_TRUE(controller.saveDocument(document));
    EXPECT_EQ(readFile(path("a.txt")), "mine");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "ask overwrite a.txt"), 2);

    // Ending without questions: what may be saved in place is, a file changed by another program is not.
    controller.setAutosaveDelay(std::chrono::hours(1));
    TextDocument& other = open("c.txt", "one");
    document.edit("last");
    other.edit("two");
    QThread::msleep(20); // fixed: the clock moves on, so another program's write changes the modification time
    write("c.txt", "theirs");
    controller.autosaveAllQuietly();
    EXPECT_EQ(readFile(path("a.txt")), "last");
    EXPECT_EQ(readFile(path("c.txt")), "theirs");
    EXPECT_EQ(readFile(path("b.txt")), "kept");
}

TEST_F(ControllerTest, OpeningTwiceBringsTheWindowForwardAndFailuresAreShownWithTheReadersMessage)
{
    open("a.txt", "one");
    controller.openDocumentWithContentsOfURL(dir.path().toStdString() + "/./a.txt");
    EXPECT_FALSE(controller.openDocumentWithContentsOfURL(write("bad.txt", "broken")));
    controller.openDocumentWithContentsOfURL(path("missing.txt"));
    controller.openDocumentWithContentsOfURL(dir.path().toStdString());
    EXPECT_EQ(host.log, (std::vector<std::string>{"show a.txt", "front a.txt",
                                                  "open error bad.txt: Document Archive doesn't contain a sqlite database!",
                                                  "open error missing.txt: There is no such file.",
                                                  "open error " + dir.path().section('/', -1).toStdString()
                                                      + ": It is a folder, not a file."}));
    EXPECT_EQ(controller.documents().size(), 1u);

    // Recent documents: newest first, files gone dropped.
    open("b.txt", "two");
    open("c.txt", "three");
    QFile::remove(QString::fromStdString(path("b.txt")));
    EXPECT_EQ(RecentDocuments::paths(), (std::vector<std::string>{path("c.txt"), path("a.txt")}));
}

// In a folder holding jump -> realdir/deep, the path jump/../m.txt is realdir/m.txt to the kernel, while m.txt
// beside jump is another file. The document opened by it keeps realdir/m.txt, which its saves write and the recent
// list names; Save As by such a path gives the document the file written; a file read into an untitled document
// is noted by the same rule. So do the paths of the command line, relative ones too, and of Open Recent.
TEST_F(ControllerTest, ADocumentKeepsThePathTheKernelReachesItsFileBy)
{
    const std::string top = linkedFolders();
    write("realdir/m.txt", "one");
    write("m.txt", "by the names");

    TextDocument& document = open("jump/../m.txt", "one");
    ASSERT_TRUE(document.fileURL());
    EXPECT_EQ(*document.fileURL(), top + "/realdir/m.txt");
    EXPECT_EQ(RecentDocuments::paths(), std::vector<std::string>{top + "/realdir/m.txt"});
    document.edit("two");
    EXPECT_TRUE(controller.saveDocument(document));
    EXPECT_EQ(readFile(top + "/realdir/m.txt"), "two");

    host.savePaths = {top + "/jump/../saved"};
    EXPECT_TRUE(controller.saveDocumentAs(document));
    EXPECT_EQ(document.fileURL(), std::optional(top + "/realdir/saved.txt"));
    EXPECT_EQ(readFile(top + "/realdir/saved.txt"), "two");
    EXPECT_EQ(RecentDocuments::paths().front(), top + "/realdir/saved.txt");

    TextDocument& outline = open("jump/../outline.txt", "outline");
    EXPECT_FALSE(outline.fileURL());
    EXPECT_EQ(RecentDocuments::paths().front(), top + "/realdir/outline.txt");
    EXPECT_EQ(readFile(path("m.txt")), "by the names");

    // The command line: a path relative to the folder the program was started in, here jump.
    write("realdir/given.txt", "given");
    write("realdir/typed.txt", "typed");
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(top + "/jump")));
    controller.openDocuments({"../given.txt", top + "/jump/../typed.txt"});
    ASSERT_TRUE(QDir::setCurrent(started));
    ASSERT_EQ(controller.documents().size(), 4u);
    EXPECT_EQ(controller.documents()[2]->fileURL(), std::optional(top + "/realdir/given.txt"));
    EXPECT_EQ(controller.documents()[3]->fileURL(), std::optional(top + "/realdir/typed.txt"));
    // Open Recent: m.txt, no longer open since its Save As, opens by the path the list names, which it keeps.
    const std::vector<std::string> recent = RecentDocuments::paths();
    EXPECT_EQ(recent, (std::vector<std::string>{top + "/realdir/typed.txt", top + "/realdir/given.txt",
                                                top + "/realdir/outline.txt", top + "/realdir/saved.txt",
                                                top + "/realdir/m.txt"}));
    const std::shared_ptr<Document> reopened = controller.openDocumentWithContentsOfURL(recent.back());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->fileURL(), std::optional(top + "/realdir/m.txt"));
    EXPECT_EQ(controller.documents().size(), 5u);
}

// The document itself, with no controller: the path it is given, relative or through a link and "..", and the
// path it is saved by are kept as the kernel reaches the file; a save by another name of its own file is a write
// into its own file (the probe and the retries of a failed save count on that).
TEST_F(ControllerTest, ADocumentMakesItsOwnPathOfEveryPathItIsGivenOrSavedBy)
{
    const std::string top = linkedFolders();
    TextDocument document;
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(top + "/jump")));
    document.setFileURL("../given.txt");
    ASSERT_TRUE(QDir::setCurrent(started));
    EXPECT_EQ(document.fileURL(), std::optional(top + "/realdir/given.txt"));
    document.setFileURL(std::nullopt);
    EXPECT_FALSE(document.fileURL());

    document.text = "one";
    std::optional<std::string> error;
    EXPECT_TRUE(document.saveToURL(top + "/jump/../m.txt", "text", SaveOperation::saveAs, &error));
    EXPECT_EQ(document.fileURL(), std::optional(top + "/realdir/m.txt"));
    EXPECT_EQ(readFile(top + "/realdir/m.txt"), "one");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(top + "/m.txt")));
    EXPECT_TRUE(document.ownFile->triesSoFar().empty());
    document.text = "two";
    EXPECT_TRUE(document.saveToURL(top + "/jump/../m.txt", "text", SaveOperation::save, &error));
    EXPECT_EQ(document.ownFile->triesSoFar().size(), 1u);
    EXPECT_EQ(readFile(top + "/realdir/m.txt"), "two");
}

// Memory running out while a file is read (an import too), or while its window is made, ends the open through the
// door of long work: its report tells it in a sentence of ours, never in the library's words, and nothing of the
// file stays open.
TEST_F(ControllerTest, AnOpenThatRunsOutOfMemoryEndsWithTheReportOfIt)
{
    std::vector<std::string> told;
    OutOfMemory::setReporter([&told](const std::string& sentence) { told.push_back(sentence); });
    EXPECT_FALSE(controller.openDocumentWithContentsOfURL(write("huge.txt", "huge")));
    EXPECT_FALSE(controller.openDocumentWithContentsOfURL(write("long.txt", "long")));
    EXPECT_FALSE(controller.openDocumentWithContentsOfURL(write("wide.txt", "no room for its window")));
    RunLoop::drain();
    OutOfMemory::setReporter(nullptr);
    const std::string notOpened = "\u201d could not be opened. It is too large to open: there is not enough memory for it.";
    EXPECT_EQ(told, (std::vector<std::string>{"The document \u201chuge.txt" + notOpened,
                                              "The document \u201clong.txt" + notOpened,
                                              "The document \u201cwide.txt" + notOpened}));
    EXPECT_EQ(host.log, (std::vector<std::string>{"show wide.txt", "close wide.txt"}));
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_TRUE(RecentDocuments::paths().empty());
}

TEST_F(ControllerTest, ClosingAsksOnlyForUntitledChangesAndTheLastWindowQuits)
{
    TextDocument& saved = open("a.txt", "one");
    saved.edit("two");
    EXPECT_TRUE(controller.shouldCloseDocument(saved)); // saved in place, no question
    EXPECT_EQ(readFile(path("a.txt")), "two");

    auto& untitled = static_cast<TextDocument&>(*controller.newDocument());
    auto& second = static_cast<TextDocument&>(*controller.newDocument());
    EXPECT_EQ(controller.displayName(second), "Untitled 2");
    untitled.edit("draft");
    host.saveAnswers = {SaveChangesAnswer::cancel, SaveChangesAnswer::save};
    host.savePaths = {std::nullopt};
    EXPECT_FALSE(controller.shouldCloseDocument(untitled)); // Cancel
    EXPECT_FALSE(controller.shouldCloseDocument(untitled)); // Save, then the panel cancelled
    host.saveAnswers = {SaveChangesAnswer::save};
    host.savePaths = {path("draft")};
    EXPECT_TRUE(controller.shouldCloseDocument(untitled));
    EXPECT_EQ(readFile(path("draft.txt")), "draft"); // the extension added
    EXPECT_EQ(host.log.back(), "save panel Untitled.txt");

    controller.documentWindowClosed(saved);
    controller.documentWindowClosed(untitled);
    EXPECT_EQ(host.terminated, 0);
    EXPECT_TRUE(controller.shouldCloseDocument(second)); // unchanged: no question
    controller.documentWindowClosed(second);
    EXPECT_EQ(host.terminated, 1);
}

TEST_F(ControllerTest, QuittingReviewsEveryDocumentAndCancelStopsIt)
{
    TextDocument& file = open("a.txt", "one");
    auto& untitled = static_cast<TextDocument&>(*controller.newDocument());
    file.edit("two");
    untitled.edit("draft");
    host.saveAnswers = {SaveChangesAnswer::cancel};
    EXPECT_FALSE(controller.terminate());
    EXPECT_EQ(host.terminated, 0);
    EXPECT_EQ(controller.documents().size(), 2u);
    EXPECT_EQ(readFile(path("a.txt")), "two"); // the file's changes are saved on the way

    host.saveAnswers = {SaveChangesAnswer::dontSave};
    EXPECT_TRUE(controller.terminate());
    EXPECT_EQ(host.terminated, 1);
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "ask quit Untitled"), 2);

    // A file that cannot be written: the error is shown and the user picks another place.
    TextDocument& locked = open("b.txt", "one");
    locked.edit("two");
    locked.setFileURL(path("gone/b.txt"));
    host.saveAnswers = {SaveChangesAnswer::save};
    host.savePaths = {path("c.txt")};
    EXPECT_TRUE(controller.shouldCloseDocument(locked));
    EXPECT_EQ(readFile(path("c.txt")), "two");
    // The error, found before anything is written, is read before the question comes.
    const auto failed = std::find(host.log.begin(), host.log.end(),
                                  "read save error b.txt: \u201c" + path("gone") + "\u201d can not be written to: No such file or directory.");
    ASSERT_NE(failed, host.log.end());
    EXPECT_EQ(*std::next(failed), "ask close b.txt");
}

TEST_F(ControllerTest, SteadyWorkIsSavedNoLaterThanTheLongestDelayAfterItsFirstChange)
{
    controller.setAutosaveDelay(std::chrono::milliseconds(200));
    controller.setLongestAutosaveDelay(std::chrono::milliseconds(300));
    TextDocument& document = open("a.txt", "one");
    // A change every 50 ms never leaves a quiet moment of 200 ms.
    QElapsedTimer clock;
    clock.start();
    std::string savedWhileEditing;
    for (int edit = 0; clock.elapsed() < 1200; ++edit) {
        document.edit("edit " + std::to_string(edit));
        spin(50);
        if (readFile(path("a.txt")) != "one")
            savedWhileEditing = readFile(path("a.txt"));
    }
    EXPECT_FALSE(savedWhileEditing.empty());
}
