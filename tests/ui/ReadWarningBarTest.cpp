// A quit asked for during a map's open stops that open's pictures at once; cancelled, it leaves the other maps
// reading, and the report of their pictures, come by itself, shows in their message bar. The stand-in reader
// waits until the test lets it go, then fails on each picture.

#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app/DocumentCommands.h"
#include "app/DocumentWindows.h"
#include "editor/EditorPanes.h"
#include "editor/MindMapEditorWindowController.h"
#include "kit/MessageBar.h"
#include "kit/ProgressWindow.h"
#include "kit/SystemColors.h"
#include "platform/PictureReading.h"
#include "platform/Settings.h"
#include "PictureFiles.h"
#include "UiTestSupport.h"

using namespace velquine;

struct CancellingDialogs : DocumentDialogs {
    int asked = 0;
    SaveChangesAnswer askToSaveChanges(QWidget*, const QString&, bool) override
    {
        ++asked;
        return SaveChangesAnswer::cancel;
    }
};

TEST(ReadWarningBar, ACancelledQuitLeavesTheOtherMapsReadingAndTheirReportComesToTheirBar)
{
    ScopedStandardUserDefaults settings;
    QTemporaryDir dir;
    const QString reader = dir.filePath(QStringLiteral("reader")), go = dir.filePath(QStringLiteral("go"));
    test::writeReader(reader, QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done; head -c 100 >/dev/null; "
                                             "kill -SEGV $$").arg(go));
    PictureReading::setReaderPath(reader.toStdString());
    ProgressWindow::install();
    DocumentWindows windows;
    auto* dialogs = new CancellingDialogs;
    windows.setDialogs(std::unique_ptr<DocumentDialogs>(dialogs));
    windows.setWindowMaker([](const std::shared_ptr<VQDocument>& document, const QString& title, DocumentWindows& w) {
        return new MindMapEditorWindowController(document, title, std::make_unique<DocumentCommands>(document, w));
    });
    // A saved map of a root with a child holding each picture, opened in its window.
    const auto openMap = [&](const char* name, int pictures) -> VQDocument& {
        const QString path = dir.filePath(QString::fromUtf8(name));
        test::writeMapOfPictures(path, std::vector<QByteArray>(pictures, test::pngOfSize(8, 8)));
        return static_cast<VQDocument&>(*windows.controller().openDocumentWithContentsOfURL(path.toStdString()));
    };
    windows.controller().newDocument()->updateChangeCount(DocumentChange::done);
    VQDocument& first = openMap("First.radovudo", 4);
    // Ctrl+Q in the progress window of the second map's open; the question it leads to is cancelled.
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        QWidget* progress = ProgressWindow::shownWindow();
        for (QShortcut* shortcut : progress ? progress->findChildren<QShortcut*>() : QList<QShortcut*>())
            if (shortcut->key() == QKeySequence(QKeySequence::Quit) && quit.isActive()) {
                quit.stop();
                emit shortcut->activated();
            }
    });
    quit.start(20);
    VQDocument& second = openMap("Second.radovudo", 2);
    EXPECT_FALSE(second.isReadingPictures()) << "the open's own pictures go on being read";
    EXPECT_EVENTUALLY(dialogs->asked == 1);
    QFile(go).open(QIODevice::WriteOnly);
    auto* window = static_cast<MindMapEditorWindowController*>(windows.windowFor(first));
    MessageBar* bar = window->contentViewController()->editorContentViewController()->messageBar();
    EXPECT_EVENTUALLY(bar->isVisible(), 20000);
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Part of the file \u201cFirst.radovudo\u201d could not be read.\n"
                                                      "4 pictures are not shown.")))
        << bar->text().toStdString();
    test::saveScreenshot(window, QStringLiteral("message-bar-light"));
    setUserInterfaceStyle(UserInterfaceStyle::dark);
    EXPECT_EVENTUALLY(SystemColors::isDark(bar));
    test::saveScreenshot(window, QStringLiteral("message-bar-dark"));
    bar->closeButton()->click();
    EXPECT_FALSE(bar->isVisible());
    PictureReading::setReaderPath({});
}
