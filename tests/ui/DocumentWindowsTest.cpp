#include <gtest/gtest.h>

#include "DocumentWindowsFixture.h"
#include "platform/RunLoop.h"
#include "support/QtWait.h"

using namespace velquine;
using namespace velquine::test;

TEST_F(DocumentWindowsTest, ANewDocumentIsSavedAsThenAutosavedInPlaceAndReverted)
{
    // Asked to start with the open panel, which is cancelled: a new map all the same.
    settings.defaults().set("NSShowAppCentricOpenPanelInsteadOfUntitledFile", true);
    delegate.openDocuments({});
    EXPECT_EQ(dialogs->asked, QStringList{QStringLiteral("open panel")});
    dialogs->asked.clear();
    ASSERT_EQ(delegate.documentWindows().size(), 1u);
    DocumentWindow* untitled = window(0);
    VQDocument& document = *untitled->document();
    addNode(document, "A");
    EXPECT_EQ(untitled->windowTitle(), QStringLiteral("Untitled*"));
    QTest::qWait(150); // fixed: nothing may happen meanwhile
    EXPECT_TRUE(document.isDocumentEdited()); // no file: nothing autosaved

    dialogs->savePaths = {path("Plan")};
    press(untitled, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(dialogs->asked, QStringList{QStringLiteral("save panel Untitled.radovudo")});
    EXPECT_EQ(untitled->windowTitle(), QStringLiteral("Plan.radovudo"));
    EXPECT_EQ(nodesInFile(path("Plan.radovudo")), 1u);
    EXPECT_EQ(RecentDocuments::paths(), std::vector<std::string>{path("Plan.radovudo")});

    addNode(document, "B");
    EXPECT_EQ(untitled->windowTitle(), QStringLiteral("Plan.radovudo*"));
    EXPECT_EVENTUALLY_EQ(untitled->windowTitle(), QStringLiteral("Plan.radovudo"));
    EXPECT_EQ(nodesInFile(path("Plan.radovudo")), 2u);

    // Undo is a change too; Revert puts the saved map back and forgets the history.
    controller().setAutosaveDelay(std::chrono::hours(1));
    document.undoManager()->undo();
    EXPECT_EQ(document.project().graph.count(), 1u);
    EXPECT_EQ(untitled->windowTitle(), QStringLiteral("Plan.radovudo*"));
    ASSERT_TRUE(untitled->windowActions()->dispatcher().sendAction("revertDocumentToSaved:"));
    EXPECT_EQ(document.project().graph.count(), 2u);
    EXPECT_EQ(untitled->windowTitle(), QStringLiteral("Plan.radovudo"));
    EXPECT_FALSE(document.undoManager()->canUndo());
    test::saveScreenshot(untitled, QStringLiteral("document-saved-window"));

    // Opening the same file again, here from Open Recent, brings its window forward.
    QMenu* recent = nullptr;
    for (QMenu* menu : untitled->findChildren<QMenu*>())
        if (menu->title() == MainMenu::openRecentTitle())
            recent = menu;
    ASSERT_TRUE(recent);
    emit recent->aboutToShow();
    QStringList items;
    for (QAction* item : recent->actions())
        items << item->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Plan.radovudo"), QString(), QStringLiteral("Clear Menu")}));
    EXPECT_TRUE(untitled->windowActions()->trigger(recent->actions().front()));
    EXPECT_EQ(delegate.documentWindows().size(), 1u);
}

TEST_F(DocumentWindowsTest, ClosingAndQuittingSaveFilesAndAskForUntitledChanges)
{
    delegate.openDocuments({});
    addNode(*window(0)->document(), "Draft");
    dialogs->answers = {SaveChangesAnswer::cancel, SaveChangesAnswer::dontSave};
    press(window(0), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(delegate.documentWindows().size(), 1u); // Cancel keeps it
    window(0)->close();
    EXPECT_EVENTUALLY(delegate.documentWindows().empty()); // Don't Save closes it
    EXPECT_EQ(quits, 1); // the last window closed
    EXPECT_EQ(dialogs->asked, (QStringList{QStringLiteral("close? Untitled"), QStringLiteral("close? Untitled")}));

    // A map with a file is saved on close without a question.
    const std::string map = path("Map.radovudo");
    ASSERT_TRUE(DocumentFactory::makeUntitledDocument()->writeToURL(map, "io.kelvarn.velquine.mindmap", nullptr));
    controller().setAutosaveDelay(std::chrono::hours(1));
    delegate.openDocuments({map});
    delegate.newDocument();
    addNode(*window(0)->document(), "Kept");
    addNode(*window(1)->document(), "Idea");
    dialogs->asked.clear();
    dialogs->answers = {SaveChangesAnswer::cancel};
    ActionDispatcher chain;
    chain.sendAction("terminate:");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(delegate.documentWindows().size(), 2u); // Cancel stopped the quit
    EXPECT_EQ(nodesInFile(map), 1u);                    // the map was saved on the way

    addNode(*window(1)->document(), "Idea 2");
    dialogs->answers = {SaveChangesAnswer::save};
    dialogs->savePaths = {path("Ideas.radovudo")};
    chain.sendAction("terminate:");
    EXPECT_EQ(quits, 2);
    EXPECT_TRUE(delegate.documentWindows().empty());
    EXPECT_EQ(nodesInFile(path("Ideas.radovudo")), 2u);
    EXPECT_EQ(dialogs->asked, (QStringList{QStringLiteral("quit? Untitled"), QStringLiteral("quit? Untitled"),
                                           QStringLiteral("save panel Untitled.radovudo")}));

    delegate.newDocument();
    addNode(*window(0)->document(), "Lost");
    dialogs->answers = {SaveChangesAnswer::dontSave};
    chain.sendAction("terminate:");
    EXPECT_EQ(quits, 3);
}

// With the cache, the data folder and the map's folder all read-only, the report says once that the map could
// not be saved, and why: the map's folder, found before anything was written.
TEST_F(DocumentWindowsTest, ASaveThatNoFolderTakesSaysOnceThatItFailed)
{
    const std::string map = path("Map.radovudo");
    ASSERT_NO_FATAL_FAILURE(openMapWithAnUnsavedNode(map));
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    {
        ReadOnlyFolder readOnly({caches, data, dir.path()});
        press(window(0), QKeySequence(Qt::CTRL | Qt::Key_S));
    }
    const QString report = takeReport("saveFailureMessage", QStringLiteral("Map"));
    EXPECT_EQ(report.count(QStringLiteral("could not be saved")), 1) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Velquine may not write in \u201c") + dir.path() + u'\u201d'))
        << report.toStdString();
}

TEST_F(DocumentWindowsTest, FilesThatCannotBeReadOrWrittenAreReportedAndNothingIsLost)
{
    const std::string map = path("Map.radovudo");
    auto original = DocumentFactory::makeUntitledDocument();
    addNode(*original, "Root");
    ASSERT_TRUE(original->writeToURL(map, "io.kelvarn.velquine.mindmap", nullptr));
    std::ofstream(path("Damaged.radovudo")) << "PK\x03\x04 not really a zip";
    std::ofstream(path("Notes.txt")) << "bad \xff\xfe text";
    delegate.openDocuments({map, path("Damaged.radovudo"), path("Notes.txt")});
    RunLoop::drain(); // the report comes on the turn after
    ASSERT_EQ(delegate.documentWindows().size(), 1u);
    // One report for both, each named with its reason under it.
    const QString failures = takeReport("openFailureMessage", QStringLiteral("2 documents"), QStringLiteral("document-open-error"));
    EXPECT_TRUE(failures.startsWith(QStringLiteral("2 documents could not be opened.|Damaged.radovudo\n"))) << failures.toStdString();
    const QString unreadable = failures.section(QStringLiteral("\n\n"), 1);
    EXPECT_TRUE(unreadable.startsWith(QStringLiteral("Notes.txt\n"))) << failures.toStdString();
    EXPECT_GT(unreadable.size(), 50);
    EXPECT_EQ(window(0)->windowTitle(), QStringLiteral("Map.radovudo"));

    // Saving into a folder that cannot be written: the cause is shown, the map stays changed, the file as it was.
    controller().setAutosaveDelay(std::chrono::hours(1));
    VQDocument& document = *window(0)->document();
    addNode(document, "Unsaved");
    const std::string before = fileBytes(map);
    {
        ReadOnlyFolder readOnly(dir.path());
        press(window(0), QKeySequence(Qt::CTRL | Qt::Key_S));
    }
    const QString report = takeReport("saveFailureMessage", QStringLiteral("Map"), QStringLiteral("document-save-error"));
    EXPECT_EQ(report.toStdString(),
              "The document “Map.radovudo” could not be saved.|Velquine may not write in “" + dir.path().toStdString() + "”.\nPermission denied");
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_EQ(window(0)->windowTitle(), QStringLiteral("Map.radovudo*"));
    EXPECT_EQ(fileBytes(map), before);

    // Another program replaced the file: the save asks, and No keeps theirs.
    QTest::qWait(20); // fixed: the clock moves on, so the file's new modification time differs from the saved one
    std::ofstream(map, std::ios::app) << "theirs";
    const std::string theirs = fileBytes(map);
    press(window(0), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(dialogs->asked, QStringList{QStringLiteral("overwrite? Map.radovudo")});
    EXPECT_EQ(fileBytes(map), theirs);
    dialogs->overwrite = true;
    press(window(0), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(nodesInFile(map), 2u);
    EXPECT_FALSE(document.isDocumentEdited());
}

// Quitting while a map's folder can only be read: its save error is shown and read first, and only then does
// Save / Don't Save / Cancel ask what to do with the map.
TEST_F(DocumentWindowsTest, QuittingWithAMapThatCannotBeSavedShowsTheErrorBeforeTheQuestion)
{
    const std::string map = path("Map.radovudo");
    ASSERT_NO_FATAL_FAILURE(openMapWithAnUnsavedNode(map));

    // The user reads every report that comes up, and closes it.
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget);
                box && box->objectName() == QLatin1String("saveFailureMessage") && box->isVisible()) {
                dialogs->asked << QStringLiteral("read ") + box->text();
                box->close();
            }
    });
    reader.start(20);
    dialogs->answers = {SaveChangesAnswer::cancel};
    {
        ReadOnlyFolder readOnly(dir.path());
        EXPECT_FALSE(controller().terminate());
    }
    EXPECT_EQ(dialogs->asked.join(QStringLiteral(" | ")).toStdString(),
              "read The document “Map.radovudo” could not be saved. | quit? Map.radovudo");
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window(0)->document()->isDocumentEdited());
}

TEST_F(DocumentWindowsTest, AFileThatCannotBeReadOrHoldsNoOutlineIsRefusedWithTheReason)
{
    const std::string map = path("Private.radovudo");
    auto original = DocumentFactory::makeUntitledDocument();
    addNode(*original, "Root");
    ASSERT_TRUE(original->writeToURL(map, "io.kelvarn.velquine.mindmap", nullptr));
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(path("photo.png")));
    std::ofstream(path("broken.opml")) << "<?xml version=\"1.0\"?><opml version=\"2.0\"><body><outline text=\"A";
    std::ofstream(path("empty.opml")) << "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><head/><body/></opml>\n";

    // A map the user may not read: the reason, not a guess at what it is.
    {
        UnreadableFile unreadable(map);
        EXPECT_FALSE(controller().openDocumentWithContentsOfURL(map));
    }
    const QString denied = takeReport("openFailureMessage", QStringLiteral("Private"), QStringLiteral("document-open-denied"));
    EXPECT_EQ(denied, QStringLiteral("The document “Private.radovudo” could not be opened.|"
                                     "It could not be read: Permission denied."));

    // A picture, an outline damaged before its first outline and one without any picked in the open panel:
    // refused, no window, nothing in Open Recent. Only the damaged one is called damaged, and where.
    dialogs->openPaths = {path("photo.png"), path("broken.opml"), path("empty.opml")};
    ActionDispatcher chain;
    ASSERT_TRUE(chain.sendAction("openDocument:"));
    // One report for the three, each file named with its reason under it.
    const QString report = takeReport("openFailureMessage", QStringLiteral("3 documents"), QStringLiteral("document-open-picture"));
    const QStringList entries = report.section(u'|', 1).split(QStringLiteral("\n\n"));
    ASSERT_EQ(entries.size(), 3) << report.toStdString();
    const QString picture = entries[0].section(u'\n', 1, -1);
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral("photo.png\n"))) << report.toStdString();
    EXPECT_EQ(picture.toStdString(), VQDocumentFiles::unknownKindMessage);
    const QString opml = entries[1].section(u'\n', 1, -1);
    EXPECT_TRUE(entries[1].startsWith(QStringLiteral("broken.opml\n"))) << report.toStdString();
    EXPECT_TRUE(opml.startsWith(QStringLiteral("The file is damaged: it stops being well-formed OPML at line 1, column ")))
        << opml.toStdString();
    const QString empty = entries[2].section(u'\n', 1, -1);
    EXPECT_TRUE(entries[2].startsWith(QStringLiteral("empty.opml\n"))) << report.toStdString();
    EXPECT_EQ(empty.toStdString(), VQDocumentFiles::noOPMLOutlineMessage);
    EXPECT_FALSE(empty.contains(QStringLiteral("damage"))) << empty.toStdString();
    EXPECT_TRUE(delegate.documentWindows().empty());
    EXPECT_TRUE(RecentDocuments::paths().empty());
    EXPECT_EQ(quits, 0);

    // The readable map still opens.
    EXPECT_TRUE(controller().openDocumentWithContentsOfURL(map));
    EXPECT_EQ(delegate.documentWindows().size(), 1u);
}

TEST_F(DocumentWindowsTest, AnOutlineCutShortOpensWhatCameBeforeAndSaysWhereItBroke)
{
    // Two outlines, the second left open where the file ends.
    std::ofstream(path("cut.opml")) << "<?xml version=\"1.0\"?>\n<opml version=\"2.0\">\n<head><title>Trip</title></head>\n"
                                       "<body>\n<outline text=\"Pack\"><outline text=\"Tent\"/></outline>\n"
                                       "<outline text=\"Travel\">\n  <outline text=\"Train\">\n";
    dialogs->openPaths = {path("cut.opml")};
    ActionDispatcher chain;
    ASSERT_TRUE(chain.sendAction("openDocument:"));
    ASSERT_EQ(delegate.documentWindows().size(), 1u);
    const VQDocument& document = *window(0)->document();
    EXPECT_EQ(document.project().graph.count(), 4u);
    EXPECT_EQ(document.project().title, "Trip");
    const QString report = takeReport("partlyReadMessage", QStringLiteral("cut.opml"), QStringLiteral("document-open-cut-outline"));
    EXPECT_EQ(report.section(u'|', 0, 0).toStdString(), "Part of the file “cut.opml” could not be read.");
    EXPECT_TRUE(report.section(u'|', 1).startsWith(QStringLiteral("It stops being well-formed OPML at line 8, column ")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Only the outline before that point was read"))) << report.toStdString();
}

TEST_F(DocumentWindowsTest, CtrlQOnTheReportOfAPartlyReadFileQuitsAsTheQuitCommandDoes)
{
    // A new map with a node, then an outline cut short, whose report stays up over its window.
    delegate.newDocument();
    addNode(*window(0)->document(), "Draft");
    std::ofstream(path("cut.opml")) << "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><body>\n"
                                       "<outline text=\"Pack\"><outline text=\"Tent\"/>\n";
    ASSERT_TRUE(controller().openDocumentWithContentsOfURL(path("cut.opml")));
    QPointer<QMessageBox> report;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("partlyReadMessage") && widget->isVisible())
            report = qobject_cast<QMessageBox*>(widget);
    ASSERT_TRUE(report);

    // The questions of a quit come as they do elsewhere: Cancel keeps every window, and the report.
    dialogs->answers = {SaveChangesAnswer::cancel};
    pressCtrlQOn(report);
    EXPECT_EVENTUALLY_EQ(dialogs->asked, QStringList{QStringLiteral("quit? Untitled")});
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(delegate.documentWindows().size(), 2u);
    ASSERT_TRUE(report && report->isVisible());

    // Don't Save: the windows close and the program ends. The outline just opened has nothing to ask about.
    dialogs->answers = {SaveChangesAnswer::dontSave, SaveChangesAnswer::dontSave};
    pressCtrlQOn(report);
    EXPECT_EVENTUALLY_EQ(quits, 1);
    EXPECT_TRUE(delegate.documentWindows().empty());
    EXPECT_FALSE(report);
    EXPECT_EQ(dialogs->asked.join(u',').toStdString(), "quit? Untitled,quit? Untitled");
}

TEST_F(DocumentWindowsTest, CtrlQOnTheReportOfAPictureTheInspectorRefusesQuitsAsTheQuitCommandDoes)
{
    // An unsaved map in an editor window, its node's content in the inspector.
    useEditorWindows();
    delegate.newDocument();
    auto* editor = static_cast<MindMapEditorWindowController*>(delegate.documentWindows().at(0));
    addNode(*editor->document(), "Draft");
    ActionDispatcher& commands = editor->windowActions()->dispatcher();
    ASSERT_TRUE(commands.sendAction("selectAll:"));
    ActionItem content{"switchSidebarInspector:", ActionItemKind::menuItem, "Content", 1};
    ASSERT_TRUE(commands.sendAction("switchSidebarInspector:", &content));
    auto* bar = static_cast<InspectorBarController*>(editor->contentViewController()->inspectorBarController());
    auto* pane = static_cast<NodeContentInspector*>(bar->nodeContentInspector());
    ASSERT_TRUE(pane->imageBrowseButton()->isEnabled());

    // A picture of 50,000 × 50,000 pixels chosen for it: the report that it is too large stays up.
    QFile huge(dir.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(test::pngOfSize(50000, 50000));
    huge.close();
    const OpenPanel::Handler previous = OpenPanel::setHandler(
        [&huge](QWidget*, const QString&, const QString&, const QString&) { return huge.fileName(); });
    QTest::mouseClick(pane->imageBrowseButton(), Qt::LeftButton);
    OpenPanel::setHandler(previous);
    expectCtrlQQuitsFrom("imageTooLargeMessage");
}

TEST_F(DocumentWindowsTest, CtrlQOnTheUpdatersReportQuitsAsTheQuitCommandDoes)
{
    // Check for Updates with the window of an unsaved map active: its report stays up over the window.
    delegate.newDocument();
    addNode(*window(0)->document(), "Draft");
    window(0)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window(0), waitPatience));
    ASSERT_TRUE(ActionDispatcher().sendAction("checkUpdates:"));
    expectCtrlQQuitsFrom("updaterMessage");
}
