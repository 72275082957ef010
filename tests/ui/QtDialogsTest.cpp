// The windows of Qt's own that the program shows (the print dialog, the colour panel; page set-up shows only with a
// printer of the system) in a real window: a printed map whose name holds markup naming a picture or a device that
// never ends is named as it is by every question the print dialog asks, nothing it names is opened, and every
// label of the colour panel is plain text.

#include "support/MarkupShown.h"
#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/DocumentDialogs.h"
#include "kit/ColorPanel.h"
#include "kit/KVColorWell.h"
#include "UiTestSupport.h"
#include "DocumentWindowsFixture.h"

using namespace velquine;
using velquine::test::DocumentWindowsTest;

namespace {

// Clicks the print dialog's Print button, and answers the message box that comes with the button, its check run.
bool printAnswered(QPrintDialog& dialog, QMessageBox::StandardButton answer, std::function<void(QMessageBox*)> check)
{
    test::NextBox next(answer, std::move(check));
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isDefault())
            button->click();
    return next.seen();
}

// The print dialog asked, for the PDF file it offers to write, each of its questions: the file is there; a folder
// is there; the folder it would go in is not.
void askEachQuestion(QPrintDialog& dialog, const QString& name)
{
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_TRUE(file && file->isEnabled()) << "no printing to a file";
    const QString path = file->text();
    ASSERT_TRUE(path.contains(name)) << path.toStdString();
    const auto namedAsItIs = [&path](QMessageBox* box) { EXPECT_TRUE(test::showsAsItIs(box, path)); };

    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly) && existing.write("%PDF") == 4);
    existing.close();
    EXPECT_TRUE(printAnswered(dialog, QMessageBox::No, namedAsItIs)) << "already exists";
    ASSERT_TRUE(QFile::remove(path));

    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_TRUE(printAnswered(dialog, QMessageBox::Ok, namedAsItIs)) << "is a directory";
    ASSERT_TRUE(QDir().rmdir(path));

    file->setText(QDir::homePath() + QStringLiteral("/no such folder/") + QFileInfo(path).fileName());
    EXPECT_TRUE(printAnswered(dialog, QMessageBox::Ok, [&](QMessageBox* box) {
        EXPECT_TRUE(test::showsAsItIs(box, file->text()));
        test::saveScreenshot(box, QStringLiteral("print-dialog-not-writable"));
    })) << "is not writable";
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace

TEST(QtDialogs, ThePrintDialogsQuestionsNameThePrintedFileAsItIsAndOpenNothingItNames)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("secret.png"));
    test::markupNaming(picture);
    test::FileOpens opens(picture);
    test::PipeOpens device(folder.filePath(QStringLiteral("endless")));
    DocumentDialogs dialogs;
    for (const QString& name : {test::namingPicture(folder.filePath(QStringLiteral("endless")), QStringLiteral("z")),
                                test::namingPicture(picture, QStringLiteral("p"))}) {
        SCOPED_TRACE(name.toStdString());
        QPrinter printer;
        // A map's name as it would come to the printer whole: the dialog names the PDF after it, its extension
        // left out.
        printer.setDocName(name + QStringLiteral(".radovudo"));
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            EXPECT_TRUE(dialog && QTest::qWaitForWindowExposed(dialog, waitPatience)) << "no print dialog";
            if (dialog) {
                askEachQuestion(*dialog, name);
                dialog->reject();
            }
            asked = true;
        });
        EXPECT_FALSE(dialogs.runPrintPanel(nullptr, printer));
        EXPECT_TRUE(asked);
    }
    EXPECT_EQ(opens.count(), 0) << "the picture a name holds was read";
    EXPECT_EQ(device.count(), 0) << "the device a name holds was read";
}

TEST(QtDialogs, TheColourPanelShowsEveryLabelAsItIs)
{
    ColorPanel::shared().orderFront(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ColorPanel::shared().dialog(), waitPatience));
    EXPECT_TRUE(test::everyLabelPlain(ColorPanel::shared().dialog()));
    ColorPanel::shared().close();
}

// The printer is given the map's name with no tag in it: the print dialog makes the PDF's file name of it, and a
// print queue shows it.
TEST_F(DocumentWindowsTest, APrintedMapIsNamedToThePrinterWithoutMarkup)
{
    const std::string map = path("<img src=%2Fdev%2Fzero width=50> <b>z &lt; 1.radovudo");
    openMapWithAnUnsavedNode(map);
    const auto previous = GraphRenderer::installed();
    GraphRenderer::install(std::make_shared<test::BlackRenderer>());
    dialogs->printTo = QString::fromStdString(path("printed.pdf"));
    ASSERT_TRUE(window(0)->windowActions()->dispatcher().sendAction("printDocument:"));
    GraphRenderer::install(previous);
    EXPECT_EQ(dialogs->printedName, QStringLiteral("‹img src=%2Fdev%2Fzero width=50› ‹b›z &lt; 1.radovudo"));
    EXPECT_FALSE(Qt::mightBeRichText(dialogs->printedName.section(u'&', 0, 0)));
    EXPECT_TRUE(window(0)->document()->isDocumentEdited()) << "the edit is kept";
}
