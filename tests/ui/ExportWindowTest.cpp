// The export window in a real window: choosing formats, the save panel, files opened with the standard
// tools of their formats, the clipboard and the alerts.

#include "support/ExternalTools.h"
#include "support/MarkupShown.h"
#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include "document/VQDocumentPasteboard.h"
#include "exchange/OPMLImporter.h"
#include "platform/Settings.h"
#include "exportui/ExportWindowController.h"
#include "exportui/ImageExporterModuleViewController.h"
#include "exportui/PDFExporterModuleViewController.h"
#include "exportui/PlainTextExporterModuleViewController.h"
#include "exportui/RichTextExporterModuleViewController.h"
#include "ExportWindowSupport.h"

using namespace velquine;
using namespace velquine::test;

namespace {

// Adds nothing to the fixture: each test starts from the map "Plan" (children "Ünïcödé A" with
// "A1", and "B"), a shown editor window, a new temporary folder and its own user defaults.
class ExportWindowTest : public ExportWindowFixture {};

} // namespace

TEST_F(ExportWindowTest, OpensOnTheStoredFormatAndStoresEveryChoiceAtOnce)
{
    // Index 7 is stored before the window first opens, and the window opens on the plain-text
    // module; the PDF module is index 5, as the check after choosing it shows.
    settings.defaults().set(ExportWindowController::lastShownModuleIndexKey, std::int64_t(7));
    ExportWindowController* window = open();
    EXPECT_EQ(window->currentModule(), window->plainTextModule);
    EXPECT_TRUE(window->exportToPasteboardButton->isEnabled());
    test::saveScreenshot(window, QStringLiteral("export-plain-text"));

    choose(window, "pdfToolbarItem");
    EXPECT_EQ(window->currentModule(), window->pdfModule);
    // The choice is written to the defaults as soon as the toolbar item is clicked, before any
    // export or closing.
    EXPECT_EQ(settings.defaults().integerForKey(ExportWindowController::lastShownModuleIndexKey), 5);
    // Only the shown module is given the document; the plain-text module, shown a moment before,
    // now holds none.
    EXPECT_EQ(window->pdfModule->document(), document);
    EXPECT_EQ(window->plainTextModule->document(), nullptr);
    QTest::mouseClick(window->cancelButton, Qt::LeftButton);
    // Cancel leaves result 0; the exports in these tests end with result 1.
    EXPECT_EQ(window->result(), 0);
    EXPECT_FALSE(window->isVisible());
    // The window is kept with the editor window and opens again where it was.
    EXPECT_EQ(open(), window);
    EXPECT_EQ(window->currentModule(), window->pdfModule);
    window->reject();
}

TEST_F(ExportWindowTest, PlainTextGoesToTheChosenFileWithTheOptionsOfTheControls)
{
    document->setFileURL(path("a.b.velquine").toStdString());
    // 9 is not a stored indent mode the popup shows; the popup opens on "2 Spaces" instead.
    settings.defaults().set("PlainTextExporterModuleViewController.indentMode", std::int64_t(9));
    ExportWindowController* window = open();
    PlainTextExporterModuleViewController* module = window->plainTextModule;
    EXPECT_EQ(module->indentPopUp->currentText(), "2 Spaces");
    module->indentPopUp->setCurrentText("Tab");
    clickSwitch(module->colonSwitch);

    // Dismissing the save panel leaves the window open on the same format.
    // The panel starts beside the map.
    QString proposed, folder;
    // An empty path makes the handler note the proposed name and the panel's folder, then dismiss
    // the panel.
    answerSavePanel(QString(), &proposed, &folder);
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    // Only the last extension of "a.b.velquine" is dropped from the proposed name.
    EXPECT_EQ(proposed, "a.b");
    EXPECT_EQ(folder, QFileInfo(path("a.b.velquine")).absolutePath());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->currentModule(), module);

    // A name typed without an extension gets ".txt", and it is the only file the folder holds
    // afterwards.
    answerSavePanel(path("outline"));
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    EXPECT_EVENTUALLY(!window->isVisible());
    EXPECT_EQ(window->result(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"outline.txt"});
    // Tabs indent each level, and the colon follows only the titles that have children; "A1" and
    // "B" have none.
    EXPECT_EQ(read("outline.txt"), "Plan:\n\tÜnïcödé A:\n\t\tA1\n\tB\n");
    EXPECT_TRUE(settings.defaults().boolForKey("PlainTextExporterModuleViewController.appendColon"));
    // Choosing "Tab" stores 1, replacing the 9 stored before.
    EXPECT_EQ(settings.defaults().integerForKey("PlainTextExporterModuleViewController.indentMode"), 1);
}

TEST_F(ExportWindowTest, TheSavePanelAlwaysGivesAnAllowedExtension)
{
    ExportWindowController* window = open();
    choose(window, "markdownToolbarItem");
    // ".txt" is not a Markdown extension, so ".md" is appended rather than replacing it, and no
    // "notes.txt" is written.
    answerSavePanel(path("notes.txt"));
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    EXPECT_EQ(read("notes.txt.md"), "# Plan\n\n## Ünïcödé A\n\n### A1\n\n## B\n\n");
    EXPECT_FALSE(QFile::exists(path("notes.txt")));

    // open() returns the same window, so `window` still points at it.
    open();
    // An allowed extension is kept as typed, in capitals and in its long form.
    answerSavePanel(path("NOTES.MARKDOWN"));
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    EXPECT_EQ(read("NOTES.MARKDOWN"), "# Plan\n\n## Ünïcödé A\n\n### A1\n\n## B\n\n");

    // The helper compares extensions without regard to case and appends the first allowed one when
    // the name has none.
    EXPECT_EQ(ExportSavePanel::withAllowedExtension("/x/map.YML", {"yml", "yaml"}), "/x/map.YML");
    EXPECT_EQ(ExportSavePanel::withAllowedExtension("/x/map", {"yml", "yaml"}), "/x/map.yml");
}

TEST_F(ExportWindowTest, ExportingAgainToAFileNamedWithMarkupAsksAboutItAsItIs)
{
    // A name that, read as markup, shows /dev/zero and a picture of the disk.
    QDir(dir.path()).mkpath(QStringLiteral("pictures"));
    const QString picture = path(QStringLiteral("pictures/secret.png"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(picture));
    test::FileOpens opens(picture);
    // "%2F" stands for '/', so the whole name stays in one folder while its two src attributes
    // still spell the two paths.
    const QString name = QStringLiteral("<img src=%2Fdev%2Fzero width=50> <img src=%1> z.opml")
                             .arg(QString(picture).replace(u'/', QStringLiteral("%2F")));
    ExportWindowController* window = open();
    choose(window, "opmlToolbarItem");
    answerSavePanel(path(name));
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    EXPECT_EVENTUALLY(!window->isVisible());
    // The first export is emptied so that the check below sees the file written again after Yes.
    QFile(path(name)).resize(0);

    // The second time the file is there: the question names it as it is, and Yes writes it again.
    open();
    bool asked = false;
    answerSavePanel(path(name));
    // This handler waits for a message box; the save panel's handler, registered first, acts on
    // the panel, and this one on the question the panel's answer brings up.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        asked = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box, waitPatience));
        // The question must show the name's characters as typed, not as markup drawn into
        // pictures.
        EXPECT_TRUE(test::showsAsItIs(box, QStringLiteral("“%1” already exists.").arg(name)));
        test::saveScreenshot(box, QStringLiteral("export-replace-question"));
        box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    EXPECT_EVENTUALLY(!window->isVisible());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(read(name).starts_with("<?xml")) << read(name);
    // FileOpens counts reads of the picture; one would mean the question's label loaded the <img>
    // the name holds.
    EXPECT_EQ(opens.count(), 0) << "the picture the name holds was read";
}

// The panel offers the popup's format alone, which a name typed without an extension gets; a name typed with the
// extension of the other format is written in that format, with no second extension, and the popup keeps its choice.
TEST_F(ExportWindowTest, RichTextFilesReadBackWithTheirListLevelsInLibreOffice)
{
    ExportWindowController* window = open();
    choose(window, "richTextToolbarItem");
    RichTextExporterModuleViewController* module = window->richTextModule;
    EXPECT_EQ(module->formatPopUp->currentText(), RichTextExporterModuleViewController::wordFormatTitle);
    // Word format and colours are the defaults with no stored choice.
    EXPECT_TRUE(module->colorSwitch->isChecked());
    answerSavePanel(path("outline"));
    // "outline" is written as "outline.docx", the extension of the popup's format.
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);

    open();
    QStringList offered;
    answerSavePanel(path("trip.rtf"), nullptr, nullptr, &offered);
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    // The panel's filter names the popup's format alone, yet "trip.rtf" is written as RTF (checked
    // below) without ".docx" appended.
    EXPECT_EQ(offered, QStringList{QStringLiteral("Rich Text (*.docx)")});
    EXPECT_EQ(module->formatPopUp->currentText(), RichTextExporterModuleViewController::wordFormatTitle);

    open();
    module->formatPopUp->setCurrentText(RichTextExporterModuleViewController::rtfFormatTitle);
    // setCurrentText alone does not emit activated, which Qt sends for a user's choice; the module
    // stores the format on that signal.
    emit module->formatPopUp->activated(module->formatPopUp->currentIndex());
    EXPECT_EQ(settings.defaults().stringForKey("RichTextExporterModuleViewController.exportFormat"),
              RichTextExporterModuleViewController::rtfFormatTitle);
    // With RTF chosen, a name ending in ".docx" is written as a Word document, and the stored
    // choice stays RTF.
    answerSavePanel(path("notes.docx"));
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    EXPECT_EQ(settings.defaults().stringForKey("RichTextExporterModuleViewController.exportFormat"),
              RichTextExporterModuleViewController::rtfFormatTitle);

    // Sorted by name, the folder holds exactly these three, each with one extension.
    EXPECT_EQ(QDir(dir.path())
                  .entryList({QStringLiteral("*.docx"), QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)
                  .join(u' ')
                  .toStdString(),
              "notes.docx outline.docx trip.rtf");
    // A Word document is a zip package; an RTF file begins with its group.
    EXPECT_TRUE(read("trip.rtf").starts_with("{\\rtf1"));
    EXPECT_TRUE(read("notes.docx").starts_with("PK"));
    const std::vector<std::string> texts = velquine::testing::officeTexts(
        {path("outline.docx").toStdString(), path("trip.rtf").toStdString(), path("notes.docx").toStdString()});
    // Whatever the format, each file read back by the office tool gives the same outline, two
    // spaces per level.
    for (const std::string& text : texts)
        EXPECT_EQ(velquine::testing::officeOutline(text), "Plan\n  Ünïcödé A\n    A1\n  B\n") << text;
}

TEST_F(ExportWindowTest, AFailedExportShowsTheErrorAndLeavesTheWindowOpen)
{
    // A plain file where the export expects a folder, so writing "notAFolder/map.opml" fails.
    QFile blocker(path("notAFolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ExportWindowController* window = open();
    choose(window, "opmlToolbarItem");
    AlertSeen seen;
    answerSavePanel(path("notAFolder/map.opml"));
    // Registered after the panel's handler; it acts only once a message box is the active modal
    // window.
    answerAlert(&seen, false, QStringLiteral("export-error"));
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    EXPECT_EVENTUALLY(!seen.text.isEmpty());
    EXPECT_EQ(seen.text, "Can not export file");
    EXPECT_TRUE(seen.informative.contains("notAFolder/map.opml")) << seen.informative.toStdString();
    EXPECT_TRUE(window->isVisible());
    // The failed export leaves the blocking file empty, as it was created.
    EXPECT_EQ(QFileInfo(blocker).size(), 0);

    // An empty map has nothing to draw: a clear error, no file.
    document->projectForLoading().graph = Graph();
    choose(window, "imageToolbarItem");
    answerSavePanel(path("empty.png"));
    AlertSeen empty;
    answerAlert(&empty);
    QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
    EXPECT_EVENTUALLY(!empty.text.isEmpty());
    EXPECT_TRUE(empty.informative.contains("no nodes")) << empty.informative.toStdString();
    EXPECT_FALSE(QFile::exists(path("empty.png")));
    window->reject();
}

TEST_F(ExportWindowTest, CopyingTellsOnceUntilTheUserSaysEnough)
{
    ExportWindowController* window = open();
    choose(window, "yamlToolbarItem");
    AlertSeen seen;
    // tick asks the handler to tick the alert's check box, which stores the suppression setting
    // checked below.
    answerAlert(&seen, true, QStringLiteral("export-copied"));
    QTest::mouseClick(window->exportToPasteboardButton, Qt::LeftButton);
    EXPECT_EVENTUALLY(!window->isVisible());
    // The alert names the clipboard, as the button beside it does.
    EXPECT_EQ(window->exportToPasteboardButton->text().remove(u'&'), QStringLiteral("Copy to Clipboard"));
    EXPECT_EQ(seen.text, "Contents copied to clipboard");
    EXPECT_EQ(seen.informative, "The contents have been copied to the clipboard as YAML Document. You can paste the "
                                "contents into any app that supports YAML Document.");
    EXPECT_TRUE(seen.hadCheckBox);
    EXPECT_TRUE(settings.defaults().boolForKey(ExportWindowController::copySuccessAlertSuppressionKey));
    // YAML maps each title with children to the list of its children; leaves are plain items.
    EXPECT_EQ(Pasteboard::general().string(Pasteboard::stringType), "Plan:\n  - Ünïcödé A:\n    - A1\n  - B\n");

    // The second copy closes the window at once.
    open();
    choose(window, "plainTextToolbarItem");
    QTest::mouseClick(window->exportToPasteboardButton, Qt::LeftButton);
    // Checked at once, without waiting: with the alert suppressed, copying closes the window
    // before the click returns.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 1);
    EXPECT_EQ(Pasteboard::general().string(Pasteboard::stringType), "Plan\n  Ünïcödé A\n    A1\n  B\n");
}

TEST_F(ExportWindowTest, TheRenderingSwitchesKeepEachOtherApart)
{
    // Both switches are stored on; the window shows the grid off and disabled, so a transparent
    // background wins over the grid.
    settings.defaults().set("PDFExporterModuleViewController.transparentBackground", true);
    settings.defaults().set("PDFExporterModuleViewController.renderGrid", true);
    ExportWindowController* window = open();
    choose(window, "pdfToolbarItem");
    PDFExporterModuleViewController* pdf = window->pdfModule;
    EXPECT_TRUE(pdf->transparentBackgroundSwitch->isChecked());
    EXPECT_FALSE(pdf->renderGridSwitch->isChecked());
    EXPECT_FALSE(pdf->renderGridSwitch->isEnabled());
    test::saveScreenshot(window, QStringLiteral("export-pdf"));
    // The dark style gives the window a palette whose background lightness is under 80; light is
    // set again before the image checks.
    setUserInterfaceStyle(UserInterfaceStyle::dark);
    EXPECT_LT(window->palette().color(QPalette::Window).lightness(), 80);
    test::saveScreenshot(window, QStringLiteral("export-pdf-dark"));
    setUserInterfaceStyle(UserInterfaceStyle::light);

    choose(window, "imageToolbarItem");
    ImageExporterModuleViewController* image = window->imageModule;
    // In the image module both switches start enabled: neither is stored on there.
    EXPECT_TRUE(image->transparentBackgroundSwitch->isEnabled() && image->renderGridSwitch->isEnabled());
    clickSwitch(image->renderGridSwitch);
    // Turning the grid on disables the transparent switch, and each click is stored at once.
    EXPECT_FALSE(image->transparentBackgroundSwitch->isEnabled());
    EXPECT_TRUE(settings.defaults().boolForKey("ImageExporterModuleViewController.renderGrid"));
    clickSwitch(image->renderGridSwitch);
    EXPECT_TRUE(image->transparentBackgroundSwitch->isEnabled());
    EXPECT_FALSE(settings.defaults().boolForKey("ImageExporterModuleViewController.renderGrid"));
    window->reject();
}

TEST_F(ExportWindowTest, TextFilesReadBackWithTheirParsersAndAnEmptyMapGivesAnEmptyFile)
{
    // Each export opens the window again, since a successful export closes it.
    auto exportFile = [this](const char* item, const QString& name) {
        ExportWindowController* window = open();
        choose(window, item);
        answerSavePanel(path(name));
        QTest::mouseClick(window->exportToFileButton, Qt::LeftButton);
        EXPECT_EVENTUALLY(!window->isVisible());
    };
    exportFile("yamlToolbarItem", "map.yaml");
    // Python's yaml module loads the file and json prints it, so the check compares structure, not
    // formatting.
    EXPECT_EQ(velquine::testing::toolOutput(
                  "python3", {"-c", "import sys, json, yaml; print(json.dumps(yaml.safe_load(open(sys.argv[1], encoding='utf-8')), "
                                    "ensure_ascii=False))",
                              path("map.yaml")}),
              "{\"Plan\": [{\"Ünïcödé A\": [\"A1\"]}, \"B\"]}\n");

    // "map" gets ".opml" from the chosen format.
    exportFile("opmlToolbarItem", "map");
    OPMLImporter importer;
    importer.parseFile(path("map.opml").toStdString());
    EXPECT_EQ(importer.documentTitle, "Plan");
    std::vector<std::string> titles;
    for (const auto& [uid, node] : importer.graph.nodeBin())
        titles.push_back(node.title.str());
    EXPECT_EQ(titles, (std::vector<std::string>{"Plan", "Ünïcödé A", "A1", "B"}));

    document->projectForLoading().graph = Graph();
    // Unlike the image export, which refuses an empty map, plain text writes a file with no
    // content.
    exportFile("plainTextToolbarItem", "empty.txt");
    EXPECT_TRUE(QFile::exists(path("empty.txt")));
    EXPECT_EQ(read("empty.txt"), "");
}

TEST_F(ExportWindowTest, EveryTextFormatReachesTheClipboardUnderItsTypes)
{
    // With the copy alert suppressed, each copy closes the window without a question.
    settings.defaults().set(ExportWindowController::copySuccessAlertSuppressionKey, true);
    auto copy = [this](const char* item) {
        ExportWindowController* window = open();
        choose(window, item);
        QTest::mouseClick(window->exportToPasteboardButton, Qt::LeftButton);
        EXPECT_FALSE(window->isVisible()) << item;
    };
    Pasteboard& board = Pasteboard::general();
    copy("markdownToolbarItem");
    EXPECT_EQ(board.string(Pasteboard::stringType), "# Plan\n\n## Ünïcödé A\n\n### A1\n\n## B\n\n");

    // Rich text is RTF whatever the format popup says; the titles are written as Unicode escapes.
    copy("richTextToolbarItem");
    // The rich-text module is on its default Word format here, yet the clipboard gets RTF.
    const std::optional<std::string> rtf = board.string(Pasteboard::rtfType);
    ASSERT_TRUE(rtf);
    EXPECT_EQ(rtf->rfind("{\\rtf1", 0), 0u) << *rtf;
    for (const char* piece : {"Plan", "\\u220", "A1", "B"})
        EXPECT_NE(rtf->find(piece), std::string::npos) << piece << " in " << *rtf;

    copy("opmlToolbarItem");
    // OPML goes to the clipboard under the document's own OPML type.
    const std::string& opmlType = VQDocumentPasteboard::pasteboardType(VQDocumentPasteboard::Type::opml);
    const std::optional<std::string> opml = board.string(opmlType);
    ASSERT_TRUE(opml);
    EXPECT_EQ(opml->rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\">", 0), 0u) << *opml;
    // The same OPML text is also put under the plain string type.
    EXPECT_EQ(board.string(Pasteboard::stringType), opml);
}
