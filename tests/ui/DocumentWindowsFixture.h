#pragma once

// The document windows under test: dialogs answered in advance, folders and files the program cannot use, and the
// fixture that runs the program's documents, windows and menus in this process.

#include "document/DocumentFactory.h"
#include "support/QtWait.h"
#include "app/DocumentWindows.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "app/AppDelegate.h"
#include "app/CheatSheetWindowController.h"
#include "app/DocumentCommands.h"
#include "app/DocumentWindow.h"
#include "app/HelpPreferencesViewController.h"
#include "app/MainMenu.h"
#include "app/PreferencesPanelController.h"
#include "document/GraphRenderer.h"
#include "document/VQDocument.h"
#include "document/VQDocumentFiles.h"
#include "editor/EditorPanes.h"
#include "editor/MindMapEditorWindowController.h"
#include "inspector/InspectorBarController.h"
#include "inspector/NodeContentInspector.h"
#include "kit/FileDialogFolders.h"
#include "kit/OpenPanel.h"
#include "kit/WindowActions.h"
#include "platform/RecentDocuments.h"
#include "platform/WindowFrames.h"
#include "PictureFiles.h"
#include "UiTestSupport.h"

namespace velquine::test {

// The dialogs with answers given in advance; the reports are the real ones.
struct ScriptedDialogs : DocumentDialogs {
    std::deque<std::optional<std::string>> savePaths;
    std::deque<SaveChangesAnswer> answers;
    bool overwrite = false;
    QStringList asked;

    std::vector<std::string> openPaths;
    std::vector<std::string> runOpenPanel(QWidget*) override
    {
        asked << QStringLiteral("open panel");
        return std::exchange(openPaths, {});
    }
    std::optional<std::string> runSavePanel(QWidget*, const QString& suggested, const QString&) override
    {
        asked << QStringLiteral("save panel ") + suggested;
        auto path = savePaths.front();
        savePaths.pop_front();
        return path;
    }
    SaveChangesAnswer askToSaveChanges(QWidget*, const QString& name, bool quitting) override
    {
        asked << (quitting ? QStringLiteral("quit? ") : QStringLiteral("close? ")) + name;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool askToOverwriteChangedFile(QWidget*, const QString& name) override
    {
        asked << QStringLiteral("overwrite? ") + name;
        return overwrite;
    }
    bool askToRevert(QWidget*, const QString&) override { return true; }
    // The paper the page setup chooses, if any, and the paper the print panel was shown with.
    std::optional<QPageSize::PageSizeId> pageSetupPaper;
    QPageSize::PageSizeId printPanelPaper = QPageSize::Custom;
    bool runPageLayout(QWidget*, QPageLayout& layout) override
    {
        asked << QStringLiteral("page setup ") + layout.pageSize().name();
        if (pageSetupPaper)
            layout.setPageSize(QPageSize(*pageSetupPaper));
        return bool(pageSetupPaper);
    }
    // Prints into this PDF file; the name the printer was given for the document.
    QString printTo;
    QString printedName;
    bool runPrintPanel(QWidget*, QPrinter& printer) override
    {
        printPanelPaper = printer.pageLayout().pageSize().id();
        printedName = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        return true;
    }
};

struct BlackRenderer : GraphRenderer {
    void render(QPainter& painter, const QRectF& target, const VQProject&, const Rect&,
                const GraphRenderOptions&) const override
    {
        painter.fillRect(target, Qt::black);
    }
};

inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::size_t nodesInFile(const std::string& path)
{
    return DocumentFactory::makeDocumentForURL(path, std::string(VQDocument::documentType))->project().graph.count();
}

inline void addNode(VQDocument& document, const std::string& title)
{
    document.beginEditingSession("New Root Node");
    document.createRootNode(title, Point{0, 0}, true);
    document.commitEditingSession();
}

// The visible report with this name about the file: its text and detail, closed afterwards; empty when there
// is none.
inline QString takeReport(const char* objectName, const QString& file, const QString& screenshot = {})
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible()
            && qobject_cast<QMessageBox*>(widget)->text().contains(file)) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!screenshot.isEmpty())
                test::saveScreenshot(box, screenshot);
            const QString text = box->text() + u'|' + box->informativeText();
            box->close();
            return text;
        }
    return {};
}

// Files in the folder cannot be made, even by the superuser: it acts as another user while alive.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : ReadOnlyFolder(QStringList{folder}) {}
    explicit ReadOnlyFolder(const QStringList& folders)
    {
        for (const QString& folder : folders)
            folders_.push_back(folder.toStdString());
        if (::geteuid() == 0) {
            // The scratch folders of a save (caches and data of this test run) stay writable.
            const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
            const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            QDir().mkpath(caches);
            QDir().mkpath(data);
            for (const QString& path : QStringList{caches, data} + folders)
                openUp(path);
            const QString root = QFileInfo(caches).path();
            ::chmod(root.toLocal8Bit().constData(), 0777);
            QDirIterator all(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (all.hasNext())
                ::chmod(all.next().toLocal8Bit().constData(), 0777);
        }
        for (const std::string& folder : folders_)
            ::chmod(folder.c_str(), 0555);
        if (::geteuid() == 0)
            ::setfsuid(65534);
    }
    ~ReadOnlyFolder()
    {
        if (::geteuid() == 0)
            ::setfsuid(0);
        for (const std::string& folder : folders_)
            ::chmod(folder.c_str(), 0755);
    }

private:
    // Lets others pass through every folder above path.
    static void openUp(QString path)
    {
        while (path.size() > 1) {
            path = QFileInfo(path).path();
            struct stat info {};
            if (::stat(path.toLocal8Bit().constData(), &info) == 0)
                ::chmod(path.toLocal8Bit().constData(), (info.st_mode & 07777) | 0011);
        }
    }
    std::vector<std::string> folders_;
};

// The file cannot be read while alive, even by the superuser, who acts as another user meanwhile.
class UnreadableFile {
public:
    explicit UnreadableFile(const std::string& path) : path_(path), folder_(QFileInfo(QString::fromStdString(path)).path())
    {
        if (::geteuid() != 0) {
            ::chmod(path_.c_str(), 0);
            return;
        }
        ::chmod(folder_.toLocal8Bit().constData(), 0711);
        ::chmod(path_.c_str(), 0600);
        ::setfsuid(65534);
    }
    ~UnreadableFile()
    {
        if (::geteuid() == 0)
            ::setfsuid(0);
        ::chmod(path_.c_str(), 0644);
    }

private:
    std::string path_;
    QString folder_;
};

// While alive, the desktop's panels leave windows only this area of the screen: the work area a window
// manager announces on the root window, which the toolkit takes as the screen's available area.
class WorkArea {
public:
    explicit WorkArea(const QRect& area)
    {
        QProcess::execute(QStringLiteral("xprop"),
                          {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"), QStringLiteral("32c"),
                           QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"),
                           QStringLiteral("%1, %2, %3, %4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())});
        EXPECT_EVENTUALLY_EQ(QGuiApplication::primaryScreen()->availableGeometry(), area);
    }
    ~WorkArea()
    {
        QProcess::execute(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), QStringLiteral("_NET_WORKAREA")});
        EXPECT_EVENTUALLY_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QGuiApplication::primaryScreen()->geometry());
    }
};

struct DocumentWindowsTest : ::testing::Test {
    ScopedStandardUserDefaults settings;
    QTemporaryDir dir;
    AppDelegate delegate;
    ScriptedDialogs* dialogs = new ScriptedDialogs;
    int quits = 0;

    DocumentWindowsTest()
    {
        delegate.launchWorker();
        delegate.documents().setDialogs(std::unique_ptr<DocumentDialogs>(dialogs));
        delegate.documents().setTerminateHandler([this] { ++quits; });
        controller().setAutosaveDelay(std::chrono::milliseconds(50));
    }
    DocumentController& controller() { return delegate.documents().controller(); }
    std::string path(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }
    // A saved map opened in a window, with a node added that no autosave writes.
    void openMapWithAnUnsavedNode(const std::string& map)
    {
        auto original = DocumentFactory::makeUntitledDocument();
        addNode(*original, "Root");
        ASSERT_TRUE(original->writeToURL(map, "io.kelvarn.velquine.mindmap", nullptr));
        delegate.openDocuments({map});
        ASSERT_EQ(delegate.documentWindows().size(), 1u);
        controller().setAutosaveDelay(std::chrono::hours(1));
        addNode(*window(0)->document(), "Unsaved");
    }
    DocumentWindow* window(std::size_t index) const
    {
        return static_cast<DocumentWindow*>(delegate.documentWindows().at(index));
    }
    // Sends the command through the window's menu shortcut, as a key press.
    static void press(QWidget* window, QKeySequence keys)
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, waitPatience));
        QTest::keySequence(window, keys);
    }
    // Answers the next real file dialog to show: notes the folder it shows in shownFolders, then chooses the
    // name (or path) or, without one, cancels.
    QStringList shownFolders;
    QObject polls; // ends any poll still waiting with the test
    void answerPanel(const QString& name, const QString& screenshot = {})
    {
        auto* poll = new QTimer(&polls);
        QObject::connect(poll, &QTimer::timeout, [this, poll, name, screenshot] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<QFileDialog*>(widget); panel && panel->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                    shownFolders << panel->directory().absolutePath();
                    if (!screenshot.isEmpty())
                        test::saveScreenshot(panel, screenshot);
                    if (name.isEmpty()) {
                        panel->reject();
                    } else {
                        panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
                        static_cast<QDialog*>(panel)->accept();
                    }
                    return;
                }
        });
        poll->start(20);
    }
    // Presses Ctrl+Q on the report as the active window, the one its keys act in. A window shown before it asks for
    // the keyboard once the X server has mapped it, which can come after the report asked (and a question's window
    // may have had it meanwhile), so the report asks until it has it. The report's QWindow::isActive() is no test
    // of that: it holds while the window under the report has the keyboard too.
    static void pressCtrlQOn(QMessageBox* report)
    {
        EXPECT_TRUE(QTest::qWaitFor([report] {
            if (!report->isActiveWindow())
                report->activateWindow();
            return report->isActiveWindow();
        }, waitPatience));
        QTest::keySequence(report, QKeySequence(Qt::CTRL | Qt::Key_Q));
    }
    // Ctrl+Q on the report of that name, left up over the window of the one map, unsaved, quits as the Quit command
    // does: Cancel on the question that comes keeps the window and the report, Don't Save ends the program.
    void expectCtrlQQuitsFrom(const char* objectName)
    {
        QPointer<QMessageBox> report;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
                report = qobject_cast<QMessageBox*>(widget);
        ASSERT_TRUE(report) << objectName;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(report, waitPatience));
        dialogs->answers = {SaveChangesAnswer::cancel};
        pressCtrlQOn(report);
        EXPECT_EVENTUALLY_EQ(dialogs->asked, QStringList{QStringLiteral("quit? Untitled")});
        EXPECT_EQ(quits, 0);
        ASSERT_TRUE(report && report->isVisible());
        dialogs->answers = {SaveChangesAnswer::dontSave};
        pressCtrlQOn(report);
        EXPECT_EVENTUALLY_EQ(quits, 1);
        EXPECT_TRUE(delegate.documentWindows().empty());
        EXPECT_FALSE(report);
    }
    // Documents open in editor windows, as in the program.
    void useEditorWindows()
    {
        delegate.documents().setWindowMaker(
            [](const std::shared_ptr<VQDocument>& document, const QString& title, DocumentWindows& windows) {
                return new MindMapEditorWindowController(document, title,
                                                         std::make_unique<DocumentCommands>(document, windows));
            });
    }
};

} // namespace velquine::test
