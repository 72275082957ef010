// Quitting with maps whose changes are unsaved: what becomes of the copies the document controller keeps of them
// for recovery, as the quit asks about each map and as the user answers.

#include "DocumentControllerFixture.h"

#include <gtest/gtest.h>

using namespace velquine;
using namespace velquine::test;

// Quitting asks about one map after the other: a map the user chose not to save is not copied while the next is
// asked about, and when the quit is cancelled after all its changes are copied as before.
TEST_F(ControllerTest, AMapNotToBeSavedIsLeftAloneWhileTheQuitAsksOnUnlessTheQuitIsCancelled)
{
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const auto copied = [&] { return copiedTexts(folder); };
    controller.setRecoveryFolder(folder.toStdString());
    auto& discarded = static_cast<TextDocument&>(*controller.newDocument());
    auto& kept = static_cast<TextDocument&>(*controller.newDocument());
    kept.edit("kept");
    ASSERT_TRUE(waitUntil([&] { return copied() == std::vector<std::string>{"kept"} && !controller.isWriting(kept); }));
    // Its copy comes due while the second question is open.
    discarded.edit("not wanted");
    std::vector<std::string> copiedWhileAsking;
    host.whileAsking = [&](Document& asked) {
        if (&asked == &kept) {
            spin(300);
            copiedWhileAsking = copied();
        }
    };
    host.saveAnswers = {SaveChangesAnswer::dontSave, SaveChangesAnswer::cancel};
    EXPECT_FALSE(controller.terminate());
    EXPECT_EQ(copiedWhileAsking, std::vector<std::string>{"kept"});
    // Both maps stay open, and the changes of the one the user did not want saved are kept apart again.
    EXPECT_EQ(controller.documents().size(), 2u);
    EXPECT_TRUE(waitUntil([&] { return copied() == std::vector<std::string>{"kept", "not wanted"}; }));
}

// Quitting with maps the program cannot save where they belong (a folder that refuses every save, a new map): the
// answer "keep the changes for the next start" writes them into the copies a killed program leaves, the maps'
// files stay as they were, and the next start reopens them. Kept, then the quit cancelled on another map, a map
// closed with Don't Save takes its copy with it. Without a copy, the quit stops and says why.
TEST_F(ControllerTest, AQuitAnsweredToKeepTheChangesLeavesThemForTheNextStart)
{
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    // No automatic save or copy comes due meanwhile: the answer writes the copies.
    EarlierProgram earlier(folder, std::chrono::hours(1));
    DocumentController& first = *earlier.controller;
    auto& map = static_cast<TextDocument&>(*first.openDocumentWithContentsOfURL(write("map.txt", "saved")));
    auto& draft = static_cast<TextDocument&>(*first.newDocument());
    auto& other = static_cast<TextDocument&>(*first.newDocument());
    map.ownFile->readOnly = true;
    map.edit("kept");
    draft.edit("draft");
    other.edit("other");
    earlier.host.saveAnswers = {SaveChangesAnswer::keepForNextStart, SaveChangesAnswer::keepForNextStart,
                                SaveChangesAnswer::cancel};
    EXPECT_FALSE(first.terminate());
    EXPECT_EQ(copiedTexts(folder), (std::vector<std::string>{"draft", "kept"}));
    earlier.host.saveAnswers = {SaveChangesAnswer::dontSave};
    ASSERT_TRUE(first.shouldCloseDocument(draft));
    first.documentWindowClosed(draft);
    EXPECT_EQ(copiedTexts(folder), std::vector<std::string>{"kept"});

    earlier.host.log.clear();
    earlier.host.saveAnswers = {SaveChangesAnswer::keepForNextStart, SaveChangesAnswer::keepForNextStart};
    EXPECT_TRUE(first.terminate());
    EXPECT_EQ(earlier.host.log, (std::vector<std::string>{"read save error map.txt: Permission denied", "ask quit map.txt",
                                                          "ask quit Untitled 2", "close map.txt", "close Untitled 2"}));
    EXPECT_EQ(readFile(path("map.txt")), "saved");
    EXPECT_EQ(copiedTexts(folder), (std::vector<std::string>{"kept", "other"}));
    earlier.controller.reset();

    controller.setRecoveryFolder(folder.toStdString());
    ASSERT_EQ(controller.reopenRecoveredDocuments(), 2);
    auto& reopenedOther = static_cast<TextDocument&>(*controller.documents()[0]);
    auto& reopenedMap = static_cast<TextDocument&>(*controller.documents()[1]);
    EXPECT_EQ(reopenedOther.text, "other");
    EXPECT_EQ(controller.displayName(reopenedOther), "Untitled 2");
    EXPECT_EQ(reopenedMap.text, "kept");
    EXPECT_EQ(reopenedMap.fileURL(), path("map.txt"));
    EXPECT_TRUE(reopenedMap.isDocumentEdited());

    // Nowhere to keep them: the quit stops, with the reason, and the map stays open.
    DocumentController withoutCopies(host);
    host.controller = &withoutCopies;
    auto& unkept = static_cast<TextDocument&>(*withoutCopies.newDocument());
    unkept.edit("unkept");
    host.saveAnswers = {SaveChangesAnswer::keepForNextStart};
    EXPECT_FALSE(withoutCopies.terminate());
    EXPECT_EQ(host.log.back(), "read save error Untitled: Its changes could not be kept for the next start: There is no "
                               "folder to keep them in.\nThe map stays open.");
    EXPECT_EQ(withoutCopies.documents().size(), 1u);
    host.controller = &controller;
}
