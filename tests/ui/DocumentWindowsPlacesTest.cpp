// The document windows: where their panels and windows open, help, printing and the dialogs' own questions.

#include <gtest/gtest.h>

#include "DocumentWindowsFixture.h"
#include "kit/MessageBar.h"
#include "support/MarkupShown.h"
#include "support/QtWait.h"
#include "support/Required.h"

#include <tuple>

using namespace velquine;
using namespace velquine::test;

TEST_F(DocumentWindowsTest, FirstSaveAndAddPhotoStartInTheDesktopsDocumentsAndPicturesFolders)
{
    // A fresh account whose desktop keeps documents and pictures in folders of their own.
    const QString home = QDir::homePath();
    QDir(home).mkpath(QStringLiteral("Documents"));
    QDir(home).mkpath(QStringLiteral("Pictures"));
    QDir(dir.path()).mkpath(QStringLiteral("photos"));
    QImage(8, 8, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("photos/leaf.png")));
    useEditorWindows();
    delegate.documents().setDialogs(std::make_unique<DocumentDialogs>());
    delegate.newDocument();
    auto* editor = static_cast<MindMapEditorWindowController*>(delegate.documentWindows().at(0));

    answerPanel(QString(), QStringLiteral("document-first-save-panel"));
    press(editor, QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(shownFolders.value(0), home + QStringLiteral("/Documents"));

    // Add Photo starts among the pictures until a picture is taken from elsewhere, then there.
    ActionDispatcher& commands = editor->windowActions()->dispatcher();
    answerPanel(dir.filePath(QStringLiteral("photos/leaf.png")));
    ASSERT_TRUE(commands.sendAction("pickPhoto:"));
    EXPECT_EQ(shownFolders.value(1), home + QStringLiteral("/Pictures"));
    answerPanel(QString());
    commands.sendAction("pickPhoto:");
    EXPECT_EQ(shownFolders.value(2), dir.filePath(QStringLiteral("photos")));
    // Saving still starts among the documents.
    answerPanel(QString());
    press(editor, QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(shownFolders.value(3), home + QStringLiteral("/Documents"));
}

TEST_F(DocumentWindowsTest, EveryWindowOpensWhollyOnTheScreensAvailableArea)
{
    // The work area is the X server's.
    VQ_REQUIRE_TOOL(QGuiApplication::platformName() == QLatin1String("xcb"), "The X platform");
    // A small screen, whose panels leave 1000 × 700 pixels from (40, 30): less than an editor window wants.
    const QRect area(40, 30, 1000, 700);
    std::optional<WorkArea> workArea(std::in_place, area);
    useEditorWindows();
    for (int i = 0; i < 2; ++i)
        delegate.newDocument();
    ActionDispatcher chain;
    ASSERT_TRUE(chain.sendAction("showPreferencesPanel:"));
    ASSERT_TRUE(chain.sendAction("showCheatSheet:"));
    std::vector<QWidget*> windows = delegate.documentWindows();
    PreferencesPanelController* preferences = delegate.preferencesPanelController();
    windows.push_back(preferences);
    windows.push_back(delegate.cheatSheetController()->window());
    for (QWidget* window : windows) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, waitPatience));
        EXPECT_TRUE(area.contains(window->frameGeometry())) << window->windowTitle().toStdString() << " "
                                                              << window->frameGeometry().x() << "," << window->frameGeometry().y()
                                                              << " " << window->frameGeometry().width() << "x"
                                                              << window->frameGeometry().height();
    }
    // The editor windows are shrunk to the area.
    EXPECT_EQ(windows[0]->size(), area.size());
    // The taller Help pane moves the preferences up rather than past the bottom of the area.
    preferences->move(area.left() + 100, area.bottom() - preferences->frameGeometry().height() + 1);
    preferences->showHelpPanel();
    EXPECT_EVENTUALLY(!preferences->findChild<QPropertyAnimation*>());
    EXPECT_EQ(preferences->currentPane(), static_cast<QWidget*>(preferences->helpPane()));
    // The window's frame follows its move as the X server reports it back, later on a loaded machine.
    EXPECT_EVENTUALLY(area.contains(preferences->frameGeometry()));
    QGuiApplication::primaryScreen()->grabWindow(0).copy(QRect(0, 0, 1100, 760)).save(
        QStringLiteral(VELQUINE_ARTEFACTS_DIR "/windows-on-a-small-screen.png"));

    // On a larger area new windows keep their size and cascade from the last one, back to the corner when the
    // next step would leave the area. Each is made from the one before as the active window, as a user's Ctrl+N is:
    // the X server hands a new window the keyboard some time after it is shown, later on a loaded machine.
    const QRect larger(40, 30, 1300, 900);
    workArea.reset();
    workArea.emplace(larger);
    QPoint expected = windows[1]->pos();
    for (int i = 0; i < 4; ++i) {
        delegate.newDocument();
        QWidget* window = delegate.documentWindows().back();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, waitPatience));
        expected = i < 3 ? expected + QPoint(28, 28) : larger.topLeft();
        EXPECT_EQ(window->frameGeometry(), QRect(expected, QSize(1200, 800))) << i;
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->isActiveWindow(); }, waitPatience)) << i;
    }
}

TEST_F(DocumentWindowsTest, HelpAddressesThatNoProgramTakesAreReported)
{
    // The desktop's opener is there but finds no browser: F1 says so.
    QTemporaryDir bin;
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    std::ofstream(opener.toStdString()) << "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
    ::chmod(opener.toLocal8Bit().constData(), 0755);
    const QByteArray previousPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    delegate.openDocuments({});
    press(window(0), QKeySequence(QKeySequence::HelpContents));
    const auto report = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("openAddressFailureMessage") && widget->isVisible())
                return qobject_cast<QMessageBox*>(widget);
        return static_cast<QMessageBox*>(nullptr);
    };
    EXPECT_EVENTUALLY(report());
    if (QMessageBox* box = report()) {
        test::saveScreenshot(box, QStringLiteral("help-no-browser"));
        EXPECT_EQ(box->text(), QStringLiteral("The web page could not be opened."));
        EXPECT_TRUE(box->informativeText().startsWith(
            QStringLiteral("No web browser is set up on this computer to open https://velquine.kelvarn.io/manual/.")));
        EXPECT_TRUE(box->informativeText().contains(QStringLiteral("no method available"))) << box->informativeText().toStdString();
        box->close();
    }

    // No opener at all, and no mail program: Contact Support says where to write instead.
    std::remove(opener.toLocal8Bit().constData());
    ActionDispatcher chain;
    ASSERT_TRUE(chain.sendAction("contactSupport:"));
    EXPECT_EVENTUALLY(report());
    if (QMessageBox* box = report()) {
        EXPECT_EQ(box->text(), QStringLiteral("The support mail could not be started."));
        EXPECT_TRUE(box->informativeText().contains(QStringLiteral("support@kelvarn.io")));
        box->close();
    }
    qputenv("PATH", previousPath);
}

TEST_F(DocumentWindowsTest, SavePanelsStartBesideTheMapOrWhereTheLastWasUsedAndWindowsKeepTheirFrame)
{
    QDir(dir.path()).mkpath(QStringLiteral("maps"));
    QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
    const std::string map = path("maps/Map.radovudo");
    ASSERT_TRUE(DocumentFactory::makeUntitledDocument()->writeToURL(map, "io.kelvarn.velquine.mindmap", nullptr));
    settings.defaults().set(std::string(FileDialogFolders::lastUsedKey), path("elsewhere"));

    // The real panels: each answer notes the folder the panel shows, then saves under the name or cancels.
    delegate.documents().setDialogs(std::make_unique<DocumentDialogs>());
    delegate.openDocuments({map});
    answerPanel(QStringLiteral("Copy.radovudo"), QStringLiteral("document-save-as-panel"));
    press(window(0), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(shownFolders.value(0), QString::fromStdString(path("maps")));
    EXPECT_EQ(nodesInFile(path("maps/Copy.radovudo")), 0u);

    delegate.newDocument();
    answerPanel(QString(), QString());
    press(window(1), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(shownFolders.value(1), QString::fromStdString(path("maps"))); // where the last save went
    EXPECT_EQ(delegate.documentWindows().size(), 2u);

    // The map's window opens again where and as large as it was when it closed.
    const QRect frame(140, 120, 700, 500);
    window(0)->setGeometry(frame);
    EXPECT_EVENTUALLY_EQ(window(0)->geometry(), frame);
    press(window(0), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EVENTUALLY_EQ(delegate.documentWindows().size(), 1u);
    EXPECT_TRUE(settings.defaults().stringForKey(std::string(WindowFrames::settingsKey)));
    delegate.openDocuments({path("maps/Copy.radovudo")});
    ASSERT_EQ(delegate.documentWindows().size(), 2u);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window(1), waitPatience));
    EXPECT_EQ(window(1)->geometry(), frame);
    EXPECT_EQ(window(0)->geometry().size(), QSize(1024, 720)); // the untitled one as any new window
}

TEST_F(DocumentWindowsTest, AnyWindowCanHostADocumentAndClosingItAsksFirst)
{
    delegate.documents().setWindowMaker([](const std::shared_ptr<VQDocument>&, const QString& title, DocumentWindows&) {
        auto* window = new QWidget;
        window->setWindowTitle(title);
        return window;
    });
    delegate.newDocument();
    QPointer<QWidget> host = delegate.documentWindows().at(0);
    addNode(static_cast<VQDocument&>(*controller().documents().at(0)), "Hosted");
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Untitled*"));
    dialogs->answers = {SaveChangesAnswer::cancel, SaveChangesAnswer::dontSave};
    host->close();
    EXPECT_TRUE(host->isVisible());
    host->close();
    EXPECT_EVENTUALLY(!host);
    EXPECT_TRUE(controller().documents().empty());
    EXPECT_EQ(quits, 1);
}

TEST_F(DocumentWindowsTest, PrintingGoesThroughThePrintPanelAndAFailureIsReported)
{
    delegate.openDocuments({});
    addNode(*window(0)->document(), "Printed");
    const auto previous = GraphRenderer::installed();
    GraphRenderer::install(nullptr);
    dialogs->printTo = QString::fromStdString(path("none.pdf"));
    ASSERT_TRUE(window(0)->windowActions()->dispatcher().sendAction("printDocument:"));
    EXPECT_EQ(takeReport("printFailureMessage", QStringLiteral("Untitled")),
              QStringLiteral("The document “Untitled” could not be printed.|"));

    GraphRenderer::install(std::make_shared<BlackRenderer>());
    dialogs->printTo = QString::fromStdString(path("map.pdf"));
    window(0)->windowActions()->dispatcher().sendAction("printDocument:");
    GraphRenderer::install(previous);
    EXPECT_TRUE(fileBytes(path("map.pdf")).starts_with("%PDF"));
    EXPECT_TRUE(window(0)->document()->isDocumentEdited()); // printing changes nothing
}

TEST_F(DocumentWindowsTest, PageSetupChoosesThePaperThatPrintingThenUses)
{
    delegate.openDocuments({});
    addNode(*window(0)->document(), "Printed");
    const auto previous = GraphRenderer::installed();
    GraphRenderer::install(std::make_shared<BlackRenderer>());
    dialogs->printTo = QString::fromStdString(path("a3.pdf"));

    // Cancelled: the paper stays as it was.
    const QPageSize::PageSizeId initial = window(0)->document()->printInfo.pageSize().id();
    ASSERT_TRUE(window(0)->windowActions()->dispatcher().sendAction("runPageLayout:"));
    EXPECT_EQ(window(0)->document()->printInfo.pageSize().id(), initial);

    dialogs->pageSetupPaper = QPageSize::A3;
    window(0)->windowActions()->dispatcher().sendAction("runPageLayout:");
    EXPECT_EQ(dialogs->asked.size(), 2);
    EXPECT_EQ(dialogs->asked.last(), QStringLiteral("page setup ") + QPageSize(initial).name());
    window(0)->windowActions()->dispatcher().sendAction("printDocument:");
    EXPECT_EQ(dialogs->printPanelPaper, QPageSize::A3);
    GraphRenderer::install(previous);
    // The map still fills one landscape page, now of A3 paper.
    EXPECT_EQ(window(0)->document()->printInfo.pageSize().id(), QPageSize::A3);
    EXPECT_EQ(window(0)->document()->printInfo.orientation(), QPageLayout::Landscape);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(path("a3.pdf"))});
    info.waitForFinished(30000);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("1191 x 842 pts (A3)"))) << text.toStdString();
}

// The question about unsaved changes, asked as the program quits (or a window closes), answered by pressing the key
// with Alt, as a user does; the buttons it showed, in a row.
static SaveChangesAnswer answerTheQuestion(DocumentDialogs& dialogs, bool quitting, Qt::Key key, Qt::KeyboardModifiers modifiers,
                                    QStringList& buttons)
{
    // Once the question is up with the keyboard (a key with Alt reaches only the active window), the key is
    // pressed; unanswered, the question ends the test rather than leaving it waiting.
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (pressed || !box || box->objectName() != QLatin1String("saveChangesQuestion") || !box->isActiveWindow())
            return;
        pressed = true;
        test::saveScreenshot(box, quitting ? QStringLiteral("document-quit-save-changes-question")
                                           : QStringLiteral("document-save-changes-question"));
        buttons.clear();
        for (QAbstractButton* candidate : box->buttons())
            buttons << candidate->text();
        QTest::keyClick(box, key, modifiers);
    });
    poll.start(20);
    QTimer unanswered;
    unanswered.setSingleShot(true);
    QObject::connect(&unanswered, &QTimer::timeout, [&] {
        ADD_FAILURE() << (pressed ? "the key did not answer" : "the question never had the keyboard");
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Cancel);
    });
    unanswered.start(waitPatience);
    return dialogs.askToSaveChanges(nullptr, QStringLiteral("Plan"), quitting);
}

TEST(DocumentDialogs, TheQuestionOffersSaveDontSaveAndCancelByTheirAccessKeysAndThePanelsFilterByFileType)
{
    EXPECT_EQ(DocumentDialogs::savePanelFilter(), QStringLiteral("Velquine maps (*.radovudo)"));
    EXPECT_TRUE(DocumentDialogs::openPanelFilter().startsWith(QStringLiteral("Maps and outlines (*.radovudo *.txt *.md")));
    DocumentDialogs dialogs;
    const QString keep = QStringLiteral("Quit and &keep the changes for the next start");
    // Each button with its title and its access key; as the program quits, keeping the changes for the next start
    // is offered too.
    for (const auto& [button, key, answer] : {std::tuple{QStringLiteral("&Don't Save"), Qt::Key_D, SaveChangesAnswer::dontSave},
                                              std::tuple{QStringLiteral("&Cancel"), Qt::Key_C, SaveChangesAnswer::cancel},
                                              std::tuple{QStringLiteral("&Save"), Qt::Key_S, SaveChangesAnswer::save},
                                              std::tuple{keep, Qt::Key_K, SaveChangesAnswer::keepForNextStart}}) {
        QStringList buttons;
        EXPECT_EQ(answerTheQuestion(dialogs, true, key, Qt::AltModifier, buttons), answer) << button.toStdString();
        EXPECT_EQ(buttons.size(), 4) << buttons.join(u' ').toStdString();
        EXPECT_TRUE(buttons.contains(button)) << buttons.join(u' ').toStdString();
    }
    // Escape cancels; a window closing is not the program's end, and keeps nothing for it.
    QStringList buttons;
    EXPECT_EQ(answerTheQuestion(dialogs, true, Qt::Key_Escape, Qt::NoModifier, buttons), SaveChangesAnswer::cancel);
    EXPECT_EQ(answerTheQuestion(dialogs, false, Qt::Key_Escape, Qt::NoModifier, buttons), SaveChangesAnswer::cancel);
    EXPECT_EQ(buttons.size(), 3) << buttons.join(u' ').toStdString();
    EXPECT_FALSE(buttons.contains(keep)) << buttons.join(u' ').toStdString();
}

TEST_F(DocumentWindowsTest, SaveAsOverAMapNamedWithMarkupAsksAboutItAsItIsAndSavesTheEdit)
{
    // A map whose name, read as markup, shows /dev/zero and a picture of the disk, open in the editor with an
    // unsaved node.
    QDir(dir.path()).mkpath(QStringLiteral("pictures"));
    const QString picture = dir.filePath(QStringLiteral("pictures/secret.png"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(picture));
    test::FileOpens opens(picture);
    const QString name = QStringLiteral("<img src=%2Fdev%2Fzero width=50> <img src=%1> z.radovudo")
                             .arg(QString(picture).replace(u'/', QStringLiteral("%2F")));
    useEditorWindows();
    delegate.documents().setDialogs(std::make_unique<DocumentDialogs>());
    const std::string map = dir.filePath(name).toStdString();
    auto original = DocumentFactory::makeUntitledDocument();
    addNode(*original, "Root");
    ASSERT_TRUE(original->writeToURL(map, "io.kelvarn.velquine.mindmap", nullptr));
    delegate.openDocuments({map});
    ASSERT_EQ(delegate.documentWindows().size(), 1u);
    auto* editor = static_cast<MindMapEditorWindowController*>(delegate.documentWindows().at(0));
    controller().setAutosaveDelay(std::chrono::hours(1));
    addNode(*editor->document(), "Unsaved");

    // Save As, then Return on the name the panel proposes: the file is there, and the question names it as it is.
    QObject::connect(new QTimer(&polls), &QTimer::timeout, [] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (auto* edit = panel ? panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            edit && panel->isVisible() && !edit->text().isEmpty())
            QTest::keyClick(edit, Qt::Key_Return);
    });
    QStringList questions;
    QObject::connect(new QTimer(&polls), &QTimer::timeout, [&questions, name] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !QTest::qWaitForWindowExposed(box, waitPatience))
            return;
        questions << box->objectName();
        EXPECT_TRUE(test::showsAsItIs(box, QStringLiteral("“%1” already exists.").arg(name)));
        box->button(questions.size() == 1 ? QMessageBox::No : QMessageBox::Yes)->click();
    });
    for (QTimer* poll : polls.findChildren<QTimer*>())
        poll->start(20);
    // No keeps the panel up; Yes saves the map there with its new node.
    press(editor, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(questions, (QStringList{QStringLiteral("replaceQuestion"), QStringLiteral("replaceQuestion")}));
    EXPECT_EQ(nodesInFile(map), 2u);
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_EQ(opens.count(), 0) << "the picture the name holds was read";
}

// A copy of an unsaved map kept for recovery by a program no longer running, chosen in the real Open panel, opens
// as the map it keeps: named as before, unsaved, its window telling that it was recovered, the copy taken out of
// the folder it waited in. The panels after it start where they did before, not among the copies, so that no map is
// saved there by a panel that merely started there.
TEST_F(DocumentWindowsTest, ACopyChosenInTheOpenPanelOpensAsItsMapAndNoPanelStartsAmongTheCopies)
{
    QDir(dir.path()).mkpath(QStringLiteral("maps"));
    settings.defaults().set(std::string(FileDialogFolders::lastUsedKey), path("maps"));
    const QString recovery = dir.filePath(QStringLiteral("Recovery"));
    const QString ended = recovery + QStringLiteral("/0A4E8C16-1F52-4E43-9C35-3A8E2A1B7D00");
    ASSERT_TRUE(QDir().mkpath(ended));
    const QString copy = ended + QStringLiteral("/6B0C3D0E-5A43-4E7F-8B7C-2C7C8D0F1A2B.radovudo");
    auto kept = DocumentFactory::makeUntitledDocument();
    addNode(*kept, "Kept");
    ASSERT_TRUE(kept->writeToURL(copy.toStdString(), "io.kelvarn.velquine.mindmap", nullptr));
    std::ofstream((ended + QStringLiteral("/6B0C3D0E-5A43-4E7F-8B7C-2C7C8D0F1A2B.json")).toStdString())
        << "{\"untitled\": 3}";
    useEditorWindows();
    delegate.documents().setDialogs(std::make_unique<DocumentDialogs>());
    delegate.documents().setRecoveryFolder(recovery.toStdString());
    delegate.newDocument();

    answerPanel(copy, QStringLiteral("document-open-recovery-copy-panel"));
    delegate.openDocument();
    EXPECT_EQ(shownFolders.value(0).toStdString(), path("maps"));
    ASSERT_EQ(delegate.documentWindows().size(), 2u);
    QWidget* recovered = delegate.documentWindows()[1];
    EXPECT_EQ(recovered->windowTitle().toStdString(), "Untitled 3*");
    const auto& document = static_cast<const VQDocument&>(*controller().documents()[1]);
    ASSERT_EQ(document.project().graph.count(), 1u);
    EXPECT_EQ(document.project().graph.allNodes().front().title, "Kept");
    EXPECT_FALSE(document.fileURL());
    ASSERT_TRUE(recovered->findChild<MessageBar*>());
    EXPECT_TRUE(recovered->findChild<MessageBar*>()->text().startsWith(
        QStringLiteral("\u201cUntitled 3\u201d was recovered with its unsaved changes.")))
        << recovered->findChild<MessageBar*>()->text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    test::saveScreenshot(recovered, QStringLiteral("document-recovery-copy-opened-by-hand"));

    answerPanel(QString());
    press(recovered, QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(shownFolders.value(1).toStdString(), path("maps"));
    EXPECT_EQ(settings.defaults().stringForKey(std::string(FileDialogFolders::lastUsedKey)), path("maps"));
}
