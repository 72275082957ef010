/*
 * Implements the application delegate: the constructor registers it as the process-wide delegate
 * and as the application responder, and maps each application command to a member. The rest
 * handles launch (factory settings, leftover cleanup, banner), update setup, help and support
 * addresses with a report when nothing opens them, and preferences and cheat sheet controllers
 * made on first use. It also opens documents at launch or as handed over by another start.
 * Deferred callbacks look the delegate up again through shared(), so they do nothing once it is
 * gone, and opens hold their errors so failures are told together.
 */
#include "app/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include "app/CheatSheetWindowController.h"
#include "app/DocumentWindows.h"
#include "app/PreferencesPanelController.h"
#include "app/Updater.h"
#include "document/VQDocumentFiles.h"
#include "document/FileTypes.h"
#include "document/VQDocument.h"
#include "kit/Alert.h"
#include "kit/CommandTable.h"
#include "model/project/FactorySettings.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/RecentDocuments.h"
#include "platform/RunLoop.h"
#include "platform/SystemInformation.h"
#include "platform/UserDefaults.h"
#include "platform/WindowActivation.h"

namespace velquine {

namespace {

// Set by the constructor, and cleared by the destructor only when it still points at that
// instance.
AppDelegate* sharedDelegate = nullptr;

} // namespace

AppDelegate::AppDelegate() : documents_(std::make_unique<DocumentWindows>())
{
    // Set before any action is added, so shared() answers with this from construction on.
    sharedDelegate = this;
    ActionDispatcher::setApplicationResponder(this);
    // Each lambda captures this; they are reached through the dispatcher's application responder,
    // which the destructor unregisters.
    addAction(commandSelector(Command::showPreferencesPanel), [this](const ActionItem*) { showPreferencesPanel(); });
    addAction(commandSelector(Command::checkUpdates), [this](const ActionItem*) { checkForUpdates(); });
    addAction(commandSelector(Command::showManual), [this](const ActionItem*) { showManual(); });
    addAction(commandSelector(Command::visitProductWebsite), [this](const ActionItem*) { visitProductWebsite(); });
    addAction(commandSelector(Command::showCheatSheet), [this](const ActionItem*) { showCheatSheet(); });
    addAction(commandSelector(Command::contactSupport), [this](const ActionItem*) { composeSupportMail(); });
    addAction(commandSelector(Command::newDocument), [this](const ActionItem*) { newDocument(); });
    addAction(commandSelector(Command::openDocument), [this](const ActionItem*) { openDocument(); });
    addAction(commandSelector(Command::terminate), [this](const ActionItem*) { terminate(); });
    addAction(commandSelector(Command::openRecentDocument),
              [this](const ActionItem* sender) { openRecentDocument(sender); });
    // Clearing the recent list needs no delegate state, so this lambda captures nothing.
    addAction(commandSelector(Command::clearRecentDocuments), [](const ActionItem*) { RecentDocuments::clear(); });
}

AppDelegate::~AppDelegate()
{
    // Document windows go first, while shared() still returns this and commands still reach it;
    // the checks below unregister only if no other delegate has taken over since.
    documents_.reset();
    if (ActionDispatcher::applicationResponder() == this)
        ActionDispatcher::setApplicationResponder(nullptr);
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
}

AppDelegate* AppDelegate::shared()
{
    return sharedDelegate;
}

std::vector<std::string> AppDelegate::startupBanner()
{
    const Bundle& bundle = Bundle::main();
    const std::string rule(88, '-');
    return {rule,
            "Welcome to " + bundle.appName() + " v" + bundle.appVersion() + " (" + bundle.appBuild()
                + ") - built on " + bundle.buildDate() + "!",
            "Running on: " + operatingSystemName(),
            "Build Mode: DIRECT BUILD",
            rule};
}

void AppDelegate::launchWorker()
{
    // Defaults are registered first, so later reads find the factory values wherever the user set
    // none.
    registerFactoryDefaults();
    // Scratch folders and working copies of saves and opens that were killed midway.
    VQDocumentFiles::removeLeftovers();
    for (const std::string& line : startupBanner())
        systemLog(line);
}

void AppDelegate::setUpUpdates()
{
    // Written once: every write of the settings waits for the disk.
    if (!UserDefaults::standard().boolForKey("SUEnableAutomaticChecks"))
        UserDefaults::standard().set("SUEnableAutomaticChecks", true);
    Updater::shared().checkForUpdatesInBackground();
}

std::string AppDelegate::supportMailBody(const std::string& appName, const std::string& appVersion,
                                         const std::string& appBuild, const std::string& systemDescription,
                                         const std::optional<std::string>& model)
{
    // For example, app "A", version "2.1", build "300", system "S" and no model give "----",
    // "Application: A 2.1 (Build 300) (DP)", "System: S", "Model: Unknown", "----", an empty line
    // and "<Your message here>".
    return "----\nApplication: " + appName + " " + appVersion + " (Build " + appBuild + ")" + " (DP)"
        + "\nSystem: " + systemDescription + "\nModel: " + model.value_or("Unknown")
        + "\n----\n\n<Your message here>";
}

void AppDelegate::composeSupportMail()
{
    const Bundle& bundle = Bundle::main();
    const std::string body = supportMailBody(bundle.appName(), bundle.appVersion(), bundle.appBuild(),
                                             operatingSystemVersionString(), macModelIdentifier());
    // Called back by composeEmail when no mail program takes the message; any reason it gives is
    // appended after a blank line.
    const auto noMailProgram = [](const QString& reason) {
        QString detail = QObject::tr("No mail program is set up on this computer. Write to %1 from the mail "
                                     "program or web mail you use.")
                             .arg(QString::fromUtf8(supportAddress.data(), qsizetype(supportAddress.size())));
        if (!reason.isEmpty())
            detail += QStringLiteral("\n\n") + reason;
        showOpenAddressFailure(QObject::tr("The support mail could not be started."), detail);
    };
    // A thrown EmailCompositionFailure skips the report and opens the online help page instead.
    try {
        composeEmail(std::string(supportAddress), "Velquine Support", body, noMailProgram);
    } catch (const EmailCompositionFailure&) {
        openWebPage(onlineHelpURL);
    }
}

void AppDelegate::showOpenAddressFailure(const QString& message, const QString& detail)
{
    // Shown over whichever window is active, which may be none.
    Report{.objectName = QStringLiteral("openAddressFailureMessage"), .messageText = message, .informativeText = detail}
        .showOver(QApplication::activeWindow());
}

PreferencesPanelController* AppDelegate::preferencesPanelController()
{
    // Kept in the unique_ptr for the delegate's life, so later calls return the same controller
    // and its window.
    if (!preferences_)
        preferences_ = std::make_unique<PreferencesPanelController>();
    return preferences_.get();
}

CheatSheetWindowController* AppDelegate::cheatSheetController()
{
    if (!cheatSheet_)
        cheatSheet_ = std::make_unique<CheatSheetWindowController>();
    return cheatSheet_.get();
}

void AppDelegate::showPreferencesPanel()
{
    preferencesPanelController()->showWindow();
}

void AppDelegate::checkForUpdates()
{
    Updater::shared().checkForUpdates(QApplication::activeWindow());
}

void AppDelegate::openWebPage(std::string_view address)
{
    const QString shown = QString::fromUtf8(address.data(), qsizetype(address.size()));
    // Same fallback shape as the mail: the advice names the address that failed, then any reason
    // given.
    openURLString(std::string(address), [shown](const QString& reason) {
        QString detail = QObject::tr("No web browser is set up on this computer to open %1.").arg(shown);
        if (!reason.isEmpty())
            detail += QStringLiteral("\n\n") + reason;
        showOpenAddressFailure(QObject::tr("The web page could not be opened."), detail);
    });
}

void AppDelegate::showManual()
{
    openWebPage(manualURL);
}

void AppDelegate::visitProductWebsite()
{
    openWebPage(productWebsiteURL);
}

void AppDelegate::showCheatSheet(CheatSheetWindowController::Keyboard keyboard)
{
    CheatSheetWindowController* controller = cheatSheetController();
    // The sheet is loaded again on every show, before the window appears.
    controller->loadCheatSheet();
    controller->showWindow(keyboard);
}

void AppDelegate::showCheatSheetOnStartIfNeeded()
{
    CheatSheetWindowController* controller = cheatSheetController();
    // The flag lives on the controller, which outlives the windows, so however many windows
    // schedule it the automatic display runs once; a manual showCheatSheet never sets it.
    if (controller->autoFiredOnce)
        return;
    // The automatic panel leaves the keyboard to the window that has just opened.
    showCheatSheet(CheatSheetWindowController::Keyboard::leave);
    controller->autoFiredOnce = true;
}

void AppDelegate::scheduleCheatSheetOnStart(QWidget* window)
{
    // The setting is read when scheduling, not when the timer fires.
    if (!UserDefaults::standard().boolForKey("showsCheatSheetOnStart"))
        return;
    // The timer is parented to the window, so closing the window within the second cancels it; the
    // delegate is looked up again because it may be gone by then.
    QTimer::singleShot(1000, window, [] {
        if (AppDelegate* delegate = shared())
            delegate->showCheatSheetOnStartIfNeeded();
    });
}

bool AppDelegate::validateMenuItem(ActionItem& item)
{
    // Only the update item is touched, and it is unhidden; every item, this one included,
    // validates as enabled.
    if (item.action == commandSelector(Command::checkUpdates))
        item.hidden = false;
    return true;
}

bool AppDelegate::validateToolbarItem(ActionItem&)
{
    return true;
}

void AppDelegate::openDocuments(const std::vector<std::string>& paths)
{
    // What cannot be opened of the files named is told in one report, once every file was tried: on the turn after,
    // with the copies of unsaved changes that could not be read, told on a call posted before.
    documents_->holdOpenErrors();
    openDocumentsAtLaunch(paths);
    // The held DocumentWindows is compared with the current delegate's, so a delegate built in
    // between never releases errors it did not hold.
    RunLoop::post([held = documents_.get()] {
        if (AppDelegate* delegate = shared(); delegate && &delegate->documents() == held)
            held->releaseOpenErrors();
    });
}

void AppDelegate::openDocumentsAtLaunch(const std::vector<std::string>& paths)
{
    // Maps a program that ended before they were saved left behind come back first; they take the place of
    // the new map.
    const bool recovered = documents_->controller().reopenRecoveredDocuments() > 0;
    // For example, no paths and one recovered map end here; with paths, the files still open after
    // the recovered maps.
    if (paths.empty() && recovered)
        return;
    // With no paths, no recovery and this setting on, the open dialog is shown instead; in every
    // other case the path list, empty or not, goes to the controller.
    if (paths.empty() && UserDefaults::standard().boolForKey("NSShowAppCentricOpenPanelInsteadOfUntitledFile")) {
        openDocument();
        // A program without any window could not be used or quit: when nothing opened, a new map is shown.
        if (documents_->controller().documents().empty())
            newDocument();
        return;
    }
    documents_->controller().openDocuments(paths);
}

void AppDelegate::openHandedOver(const StartRequest& request)
{
    // On a turn of its own, not inside the socket's call.
    RunLoop::post([request] {
        if (AppDelegate* delegate = shared())
            delegate->documents().controller().whenNotOpening([request] {
                LongWork::whenNotBusy([request] {
                    if (AppDelegate* delegate = shared())
                        delegate->openHandedOverNow(request);
                });
            });
    });
}

void AppDelegate::openHandedOverNow(const StartRequest& request)
{
    DocumentController& controller = documents_->controller();
    // Errors are held only around the loop and released before a window is chosen, so a report of
    // failures is already up for activeModalWidget to find.
    documents_->holdOpenErrors();
    // The map the last file shows, as the open found it: a copy kept for recovery shows the map it keeps, whose
    // file is not the one named.
    std::shared_ptr<Document> last;
    // Only the last path's result is kept: with paths a and b where b fails, last is null even
    // though a opened, and the window falls back to the report or the one used last.
    for (const std::string& path : request.paths)
        last = controller.openDocumentWithContentsOfURL(path);
    documents_->releaseOpenErrors();
    // What the program waits on comes first: the report just made, or a question left open.
    QWidget* window = QApplication::activeModalWidget();
    if (!window && last)
        window = documents_->windowFor(*last);
    if (!window)
        window = documents_->windowUsedLast();
    if (!window)
        return;
    // The window is raised with the request's user time, then the startup notification is ended
    // with its id.
    DocumentWindows::bringWindowForward(window, request.userTime);
    WindowActivation::endStartup(window->windowHandle(), request.startupId);
}

std::vector<QWidget*> AppDelegate::documentWindows() const
{
    return documents_->windows();
}

void AppDelegate::newDocument()
{
    documents_->controller().newDocument();
}

void AppDelegate::openDocument()
{
    documents_->controller().openDocument();
}

void AppDelegate::openRecentDocument(const ActionItem* sender)
{
    // A null sender or one that is not a QAction opens nothing.
    const auto* item = sender ? qobject_cast<const QAction*>(sender->object) : nullptr;
    // The item holds the path's bytes (a name that is not UTF-8 text is no QString).
    if (item && !item->data().toByteArray().isEmpty())
        documents_->controller().openDocumentWithContentsOfURL(item->data().toByteArray().toStdString());
}

void AppDelegate::terminate()
{
    documents_->controller().terminate();
}

} // namespace velquine
