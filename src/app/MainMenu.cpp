/*
 * Describes the program's menu bar as data and builds it for a main window. Each menu is a
 * MainMenuSection whose MainMenuItems come from the command table. An item with an empty title is
 * a separator, and an item with no selector opens a submenu. Items whose submenuLevel is above
 * zero go into the submenu opened most recently. install turns the sections into QMenus whose
 * actions are made through WindowActions. Three parts are rebuilt each time their menu opens: the
 * Open Recent list, the map keys after item titles, and the Window menu's list of windows.
 */
#include "app/MainMenu.h"

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include "kit/CommandTable.h"
#include "kit/MenuEscape.h"
#include "kit/PlainText.h"
#include "kit/WindowActions.h"
#include "platform/RecentDocuments.h"

namespace velquine {

namespace {

MainMenuItem separator()
{
    // An item with no title; install reads an empty title as a separator.
    return {};
}

MainMenuItem submenu(const QString& title)
{
    // A title with no selector: install makes it a submenu, and the level-1 items that follow it
    // go inside.
    return MainMenuItem(title);
}

// The item of a command, as the command table describes it.
MainMenuItem item(Command command, int submenuLevel = 0)
{
    // Title, selector, shortcuts, map key and tag all come from the command table, so a menu item
    // matches its command wherever else the command appears.
    MainMenuItem item(commandTitle(command), commandSelector(command), commandShortcuts(command),
                      commandKeyHint(command), commandSpec(command).tag);
    item.submenuLevel = submenuLevel;
    return item;
}

MainMenuSection fileMenu()
{
    return {QObject::tr("&File"),
            {item(Command::newDocument), item(Command::openDocument), submenu(MainMenu::openRecentTitle()),
             separator(), item(Command::performClose), item(Command::saveDocument), item(Command::saveDocumentAs),
             item(Command::revertDocumentToSaved), separator(), item(Command::showExportWindow), separator(),
             item(Command::runPageLayout), item(Command::printDocument), separator(), item(Command::terminate)}};
}

MainMenuSection editMenu()
{
    return {QObject::tr("&Edit"),
            {item(Command::undo), item(Command::redo), separator(), item(Command::cut), item(Command::copy),
             item(Command::paste), item(Command::pasteAsPlainText), item(Command::delete_),
             item(Command::deleteSingle), item(Command::duplicateNodeTree), item(Command::duplicateSingleNode),
             separator(), item(Command::selectAll), item(Command::selecNodeTree), item(Command::deselectAll),
             separator(), item(Command::pickEmoji), separator(), item(Command::showPreferencesPanel)}};
}

MainMenuSection insertMenu()
{
    return {QObject::tr("&Insert"),
            {item(Command::newChildNode), item(Command::newSiblingNode), item(Command::newParentNode),
             item(Command::newRootNode), separator(), item(Command::editSelectedNode), separator(),
             item(Command::pickPhoto)}};
}

MainMenuSection formatMenu()
{
    // The two level-1 sort items after "Sort Children" fill that submenu; the Debug submenu in the
    // View menu is filled the same way.
    return {QObject::tr("F&ormat"),
            {item(Command::toggleNodeBold), item(Command::toggleNodeItalic), item(Command::toggleNodeUnderline),
             separator(), item(Command::copyNodeStyle), item(Command::pasteNodeStyle), separator(),
             item(Command::resetNodeStyleAndSize), item(Command::resetNodeStyle), item(Command::resetNodeColors),
             item(Command::resetNodeSize), separator(), item(Command::detachNodeFromParent),
             item(Command::balanceSelectedNode), item(Command::autoLayoutGraph),
             item(Command::autoLayoutSelectedNode), item(Command::autolayoutPartialTree),
             item(Command::resolveCollisions), submenu(QObject::tr("&Sort Children")),
             item(Command::sortSelectedNodeChildren, 1), item(Command::sortSelectedNodeChildrenByCreationDate, 1)}};
}

MainMenuSection viewMenu()
{
    return {QObject::tr("&View"),
            {item(Command::toggleNodeFocus), item(Command::centerSelectedNode), separator(), item(Command::zoomIn),
             item(Command::zoomOut), item(Command::zoomDefault), separator(), item(Command::toggleSidebar),
             item(Command::toggleNoteView), item(Command::myToggleInspector), item(Command::switchSidebarInspector),
             item(Command::switchSidebarInspectorToContent), separator(), submenu(QObject::tr("&Debug")),
             item(Command::dumpGraph, 1), item(Command::toggleDebugDrawing, 1), item(Command::forceReloadModel, 1),
             item(Command::blong, 1)}};
}

MainMenuSection windowMenu()
{
    return {QObject::tr("&Window"), {item(Command::performMiniaturize)}};
}

MainMenuSection helpMenu()
{
    return {QObject::tr("&Help"),
            {item(Command::showManual), item(Command::showCheatSheet), item(Command::visitProductWebsite),
             item(Command::contactSupport), separator(), item(Command::checkUpdates)}};
}

// A dynamic property that carries an item's map key from install to showKeyHints.
constexpr const char* keyHintProperty = "velquineKeyHint";

// Lists the recent documents (files gone are left out) each time the submenu opens, then "Clear Menu".
void fillOpenRecent(QMenu* menu, WindowActions* actions)
{
    // Cleared first because the list is rebuilt at every opening, so entries from the last opening
    // never pile up.
    menu->clear();
    for (const std::string& path : RecentDocuments::paths()) {
        const QString file = QString::fromStdString(path); // shown: a byte that is not UTF-8 text replaced
        QAction* item = actions->addAction(menu, plainMenuText(QFileInfo(file).fileName()),
                                           commandSelector(Command::openRecentDocument));
        // The path's own bytes travel with the action, so opening uses the exact path even where
        // the shown name had bytes replaced.
        item->setData(QByteArray::fromStdString(path));
        item->setToolTip(file);
    }
    menu->addSeparator();
    actions->addAction(menu, commandTitle(Command::clearRecentDocuments),
                       commandSelector(Command::clearRecentDocuments));
}

// Puts each item's map key back after its title: validation may have given the item a new title.
void showKeyHints(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        const QString hint = action->property(keyHintProperty).toString();
        if (hint.isEmpty())
            continue;
        QString title = action->text();
        // Cuts the title at its first tab so a hint added at an earlier opening is not repeated:
        // "Cut\tX" goes back to "Cut" before "\tX" is added again.
        title = title.left(title.indexOf(u'\t') < 0 ? title.size() : title.indexOf(u'\t'));
        action->setText(title + u'\t' + hint);
    }
}

// Adds the window list after the menu's own items whenever it opens.
void listWindows(QMenu* menu, int fixedItems)
{
    // all is a copy of the action list taken before deleting. Everything past the fixed items
    // goes: the separator and windows added at the last opening.
    const QList<QAction*> all = menu->actions();
    for (int i = fixedItems; i < all.size(); ++i)
        delete all[i];
    menu->addSeparator();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only visible main windows that have a title are listed.
        if (!window->isVisible() || !qobject_cast<QMainWindow*>(window) || window->windowTitle().isEmpty())
            continue;
        // The title as the window shows it: what it was given holds Qt's marks.
        const QWindow* shown = window->windowHandle();
        QAction* item = menu->addAction(plainMenuText(shown ? shown->title() : window->windowTitle()));
        item->setCheckable(true);
        item->setChecked(window == menu->window() || window->isActiveWindow());
        // The window is the connection's context, so choosing the item does nothing once that
        // window has been destroyed.
        QObject::connect(item, &QAction::triggered, window, [window] {
            // showNormal first, so a minimized window comes back before it is raised and given the
            // keyboard.
            window->showNormal();
            window->raise();
            window->activateWindow();
        });
    }
}

} // namespace

QString MainMenu::openRecentTitle()
{
    return QObject::tr("Open &Recent");
}

std::vector<MainMenuSection> MainMenu::sections()
{
    return {fileMenu(), editMenu(), insertMenu(), formatMenu(), viewMenu(), windowMenu(), helpMenu()};
}

QMenuBar* MainMenu::install(QMainWindow* window, WindowActions* actions)
{
    auto* bar = new QMenuBar(window);
    for (const MainMenuSection& section : sections()) {
        QMenu* menu = bar->addMenu(section.title);
        QMenu* sub = nullptr;
        for (const MainMenuItem& item : section.items) {
            // A level-1 item that comes before any submenu falls back into the menu itself.
            QMenu* target = item.submenuLevel > 0 && sub ? sub : menu;
            if (item.title.isEmpty()) {
                target->addSeparator();
            } else if (item.selector.empty()) {
                // Submenus always hang from the top menu, so nesting is only one level deep.
                sub = menu->addMenu(item.title);
                // Open Recent is recognised by its title; it is filled now so it is never empty,
                // and filled again at every opening.
                if (item.title == openRecentTitle()) {
                    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, actions] { fillOpenRecent(sub, actions); });
                    fillOpenRecent(sub, actions);
                }
            } else {
                QAction* action = actions->addAction(target, item.title, item.selector, item.shortcuts, item.tag);
                // The shortcut acts only while this bar's window is active, so each window's
                // actions answer only to keys typed in it.
                action->setShortcutContext(Qt::WindowShortcut);
                if (!item.keyHint.isEmpty())
                    action->setProperty(keyHintProperty, item.keyHint);
            }
        }
        actions->watchMenu(menu);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { showKeyHints(menu); });
        // Also run once now, so the hints are in place before the menu first opens.
        showKeyHints(menu);
        // The Window menu is recognised by its translated title. Its item count is taken here,
        // before any window is listed, so listWindows knows where its own items end.
        if (section.title == QObject::tr("&Window")) {
            const int fixedItems = static_cast<int>(menu->actions().size());
            QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fixedItems] { listWindows(menu, fixedItems); });
        }
    }
    MenuEscape::install(bar);
    window->setMenuBar(bar);
    return bar;
}

} // namespace velquine
