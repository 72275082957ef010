// A file's name and kind as the user reads them: what a path names when it is no file, and names holding the
// marks Qt reads in menu items ("&") and window titles ("[*]") shown whole.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/AppDelegate.h"
#include "app/DocumentWindows.h"
#include "app/MainMenu.h"
#include "document/DocumentFactory.h"
#include "document/VQDocument.h"
#include "platform/RunLoop.h"
#include "support/QtWait.h"
#include "UiTestSupport.h"

using namespace velquine;

namespace {

// The texts of the visible open failure reports, each closed once read, in order of name.
QStringList takeOpenFailures()
{
    QStringList reasons;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("openFailureMessage") && widget->isVisible()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            reasons << box->text() + u'|' + box->informativeText();
            box->close();
        }
    reasons.sort();
    return reasons;
}

// The menu of the window's bar with this title, shown as when the user opens it.
QMenu* openedMenu(QWidget* window, const QString& title)
{
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (menu->title() == title) {
            emit menu->aboutToShow();
            return menu;
        }
    return nullptr;
}

// What the user reads of each item: Qt hides an access key's "&" and shows "&&" as "&".
QStringList shownItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* item : menu->actions())
        if (!item->isSeparator())
            items << item->iconText();
    return items;
}

} // namespace

TEST(FileNamesShown, WhatAPathNamesIsToldWhenItIsNoFileAndNothingIsOpenedOrWaitedFor)
{
    ScopedStandardUserDefaults scope;
    AppDelegate delegate;
    delegate.launchWorker();
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)).toStdString(); };
    // A pipe no one writes to would keep a read waiting for ever.
    ASSERT_EQ(::mkfifo(path("a pipe.radovudo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("b outline.opml").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", path("c device.radovudo"));
    std::filesystem::create_directory(path("d folder.radovudo"));
    delegate.openDocuments({path("a pipe.radovudo"), path("b outline.opml"), path("c device.radovudo"),
                            path("d folder.radovudo"), path("e missing.radovudo")});
    RunLoop::drain(); // the report comes on the turn after
    EXPECT_TRUE(delegate.documentWindows().empty());
    // One report, each file named with its reason under it.
    EXPECT_EQ(takeOpenFailures(),
              QStringList{QStringLiteral("5 documents could not be opened.|"
                                         "a pipe.radovudo\nIt is a pipe, not a file.\n\n"
                                         "b outline.opml\nIt is a pipe, not a file.\n\n"
                                         "c device.radovudo\nIt is a device, not a file.\n\n"
                                         "d folder.radovudo\nIt is a folder, not a file.\n\n"
                                         "e missing.radovudo\nThere is no such file.")});
}

TEST(FileNamesShown, NamesHoldingQtsMarksShowWholeInTheTitleOpenRecentAndTheWindowMenu)
{
    ScopedStandardUserDefaults scope;
    AppDelegate delegate;
    delegate.launchWorker();
    QTemporaryDir dir;
    const QString name = QStringLiteral("R&D [*] plan\tv2 && [*][*].radovudo");
    const std::string map = dir.filePath(name).toStdString();
    ASSERT_TRUE(DocumentFactory::makeUntitledDocument()->writeToURL(map, std::string(VQDocument::documentType), nullptr));
    delegate.openDocuments({map});
    ASSERT_EQ(delegate.documentWindows().size(), 1u);
    QWidget* window = delegate.documentWindows()[0];
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, waitPatience));
    EXPECT_EQ(window->windowHandle()->title(), name);

    // A change marks the title with its own star, the name's marks still whole.
    auto* document = dynamic_cast<VQDocument*>(delegate.documents().controller().documents().front().get());
    ASSERT_TRUE(document);
    document->beginEditingSession("New Root Node");
    document->createRootNode("Root", Point{0, 0}, true);
    document->commitEditingSession();
    EXPECT_EVENTUALLY_EQ(window->windowHandle()->title(), name + u'*');

    QMenu* recent = openedMenu(window, MainMenu::openRecentTitle());
    ASSERT_TRUE(recent);
    const QString inMenu = QString(name).replace(u'\t', u' ');
    EXPECT_EQ(shownItems(recent), (QStringList{inMenu, QStringLiteral("Clear Menu")}));
    QMenu* windows = openedMenu(window, QStringLiteral("&Window"));
    ASSERT_TRUE(windows);
    EXPECT_TRUE(shownItems(windows).contains(inMenu + u'*')) << shownItems(windows).join(u'|').toStdString();
    test::saveScreenshot(window, QStringLiteral("names-with-marks-window"));
}
