// A map whose node title, file name and picture reader's refusal hold markup: the report of its picture not
// shown, the questions naming it and its Open Recent item show them as they are, and nothing they name is read.

#include "support/MarkupShown.h"
#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "app/DocumentCommands.h"
#include "app/DocumentWindows.h"
#include "app/MainMenu.h"
#include "editor/EditorPanes.h"
#include "editor/MindMapEditorWindowController.h"
#include "kit/MessageBar.h"
#include "kit/ProgressWindow.h"
#include "kit/WindowActions.h"
#include "picture/PictureMessages.h"
#include "platform/PictureReading.h"
#include "PictureFiles.h"
#include "UiTestSupport.h"

using namespace velquine;

namespace {

// Runs the question, checking that it shows each text as it is before it is cancelled.
template <typename Ask>
void expectAskedAsItIs(const QStringList& texts, Ask ask)
{
    QTimer::singleShot(0, [&] {
        QWidget* question = QApplication::activeModalWidget();
        ASSERT_TRUE(question && QTest::qWaitForWindowExposed(question, waitPatience)) << "no question";
        for (const QString& text : texts)
            EXPECT_TRUE(test::showsAsItIs(question, text));
        question->close();
    });
    ask();
}

} // namespace

TEST(PlainTextReports, MarkupInATitleAFileNameAndARefusalIsShownAsItIs)
{
    ScopedStandardUserDefaults settings;
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("secret.png"));
    const QStringList markups = test::markupNaming(picture);
    const QString title = markups[0], refusal = markups[1] + u' ' + markups[2];
    const QString name = QStringLiteral("<b>Plan<b> <a href=x>here<a>.radovudo"), path = dir.filePath(name);
    test::writeMapOfPictures(path, {test::pngOfSize(8, 8)}, {title.toStdString()});
    // The stand-in reader refuses the picture with the markup.
    PictureReply reply;
    reply.outcome = PictureReply::Outcome::refused;
    reply.refusal = refusal.toStdString();
    reply.last = true;
    QFile replyFile(dir.filePath(QStringLiteral("reply")));
    ASSERT_TRUE(replyFile.open(QIODevice::WriteOnly) && replyFile.write(PictureMessages::frame(reply)) > 0);
    replyFile.close();
    const QString reader = dir.filePath(QStringLiteral("reader"));
    test::writeReader(reader, QStringLiteral("cat '%1'; cat >/dev/null").arg(replyFile.fileName()));
    PictureReading::setReaderPath(reader.toStdString());
    test::FileOpens opens(picture);

    ProgressWindow::install();
    DocumentWindows windows;
    windows.setWindowMaker([](const std::shared_ptr<VQDocument>& document, const QString& title, DocumentWindows& w) {
        return new MindMapEditorWindowController(document, title, std::make_unique<DocumentCommands>(document, w));
    });
    auto& document = static_cast<VQDocument&>(*windows.controller().openDocumentWithContentsOfURL(path.toStdString()));
    auto* window = static_cast<MindMapEditorWindowController*>(windows.windowFor(document));
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window, waitPatience));
    // The report of the picture not shown comes to the window's bar, which escapes what it shows.
    MessageBar* bar = window->contentViewController()->editorContentViewController()->messageBar();
    EXPECT_EVENTUALLY(bar->isVisible());
    for (const QString& text : {name, title, refusal})
        EXPECT_TRUE(bar->text().contains(text)) << bar->text().toStdString();
    EXPECT_FALSE(window->findChild<QMessageBox*>(QStringLiteral("partlyReadMessage")));
    test::saveScreenshot(window, QStringLiteral("report-of-markup"));

    DocumentDialogs dialogs;
    expectAskedAsItIs({name},
                      [&] { EXPECT_EQ(dialogs.askToSaveChanges(window, name, false), SaveChangesAnswer::cancel); });
    expectAskedAsItIs({name}, [&] { EXPECT_FALSE(dialogs.askToRevert(window, name)); });
    // Open Recent names the map's file by its path in the item's tool tip.
    MainMenu::install(window, window->windowActions());
    QMenu* recent = nullptr;
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (menu->title() == MainMenu::openRecentTitle())
            recent = menu;
    ASSERT_TRUE(recent);
    emit recent->aboutToShow();
    EXPECT_EQ(test::toolTipShown(recent->actions().front()->toolTip()).toStdString(), path.toStdString());
    EXPECT_EQ(opens.count(), 0) << "a picture the texts name was read";
    PictureReading::setReaderPath({});
}
