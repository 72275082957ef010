#include "app/Application.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QStyleFactory>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "app/AppDelegate.h"
#include "app/DocumentCommands.h"
#include "app/DocumentWindows.h"
#include "app/GuardedApplication.h"
#include "app/MainMenu.h"
#include "base/FilePaths.h"
#include "canvas/CanvasRenderer.h"
#include "editor/EditorWindowHooks.h"
#include "editor/MindMapEditorWindowController.h"
#include "exportui/ExportWindowController.h"
#include "files/Database.h"
#include "inspector/InspectorBarController.h"
#include "kit/FocusReturn.h"
#include "kit/InputInOrder.h"
#include "kit/ModalKeyboard.h"
#include "kit/QuitKeys.h"
#include "kit/PlainText.h"
#include "kit/ProgressWindow.h"
#include "kit/SystemTheme.h"
#include "kit/WindowActions.h"
#include "kit/WindowAppearance.h"
#include "platform/Heap.h"
#include "platform/LongWork.h"
#include "platform/PictureReading.h"
#include "platform/RunLoop.h"
#include "platform/StartHandOver.h"
#include "platform/TerminationSignals.h"
#include "platform/WindowActivation.h"

namespace velquine {

std::vector<std::string> documentArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> paths;
    bool onlyFiles = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!onlyFiles && argument == "--") {
            onlyFiles = true;
            continue;
        }
        if (!onlyFiles && argument.starts_with('-'))
            continue;
        paths.push_back(argument);
    }
    return paths;
}

namespace {

// The X display the windows of this start go to (DISPLAY, or the one named by -display); empty when the toolkit is
// asked for another platform (QT_QPA_PLATFORM, -platform), whose windows are on no display another start finds.
std::string displayOfStart(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::string named = display ? display : "";
    std::string toolkit = platform ? platform : "";
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "-display" || argument == "--display")
            named = argv[i + 1];
        if (argument == "-platform" || argument == "--platform")
            toolkit = argv[i + 1];
    }
    return toolkit.empty() || toolkit.starts_with("xcb") ? named : std::string();
}

// The door of the program already running for this user and display (StartHandOver): the files this start names
// handed over to it when it runs, else this start takes the door. None without an X display.
std::unique_ptr<StartHandOver> handOverAtStart(int argc, char** argv, const std::vector<std::string>& files)
{
    const std::string display = displayOfStart(argc, argv);
    const std::optional<std::string> door = display.empty() ? std::nullopt : StartHandOver::socketPath(display);
    if (!door)
        return nullptr;
    // Named from this start's working folder, which the running program does not share.
    std::vector<std::string> absolute;
    for (const std::string& file : files)
        absolute.push_back(absolutePath(file));
    return std::make_unique<StartHandOver>(*door, std::move(absolute), [&display] {
        StartRequest request;
        // The launcher's startup notification, whose time is that of the user's click; else the time is now.
        const char* id = std::getenv("DESKTOP_STARTUP_ID");
        if (id && StartRequest{.startupId = id}.fits())
            request.startupId = id;
        request.userTime = StartRequest::timeOfStartupId(request.startupId);
        if (request.userTime == 0)
            request.userTime = WindowActivation::serverTimeNow(display);
        return request;
    });
}

} // namespace

void installEditorWindowHooks()
{
    EditorWindowHooks hooks;
    hooks.installMenus = [](QMainWindow* window, WindowActions* actions) { MainMenu::install(window, actions); };
    hooks.scheduleCheatSheetOnStart = &AppDelegate::scheduleCheatSheetOnStart;
    hooks.makeInspectorSidebar = [](const std::shared_ptr<VQDocument>& document) -> InspectorSidebar* {
        return new InspectorBarController(document);
    };
    setEditorWindowHooks(std::move(hooks));
}

namespace {

// The application's names and the watchers and hooks the whole program uses, once the application object exists.
void installApplicationParts()
{
    QApplication::setApplicationName(QStringLiteral("Velquine"));
    QApplication::setOrganizationName(QStringLiteral("Velquine"));
    QApplication::setDesktopFileName(QStringLiteral("velquine"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/velquine.svg")));

    installPlainLabels(); // Qt's dialogs and ours never read a name as markup
    SystemTheme::watch();
    ProgressWindow::install(); // shown while long work keeps the user waiting
    LongWork::setQuitCommand(&sendQuitCommand); // which the waits for pictures offer
    releaseFreedMemoryAfterInput();
    FocusReturn::install(); // without a window manager, closing a dialog leaves no window with the keyboard
    ModalKeyboard::install(); // a window under a report or a question passes the keyboard on to it
    QuitKeys::install(); // Ctrl+Q ends the program from a popup too
    InputInOrder::install(); // keys typed right after a command find its deferred work done
    CanvasRenderer::install(); // printing and image and PDF output draw through the canvas
    installEditorWindowHooks();
    MindMapEditorWindowController::setExportWindowOpener(&showExportWindow);
}

} // namespace

int runApplication(int argc, char** argv)
{
    // From the arguments as given, less those the application object takes: QApplication::arguments() has lost the
    // bytes of a name that is not UTF-8 text.
    std::vector<std::string> files = documentArguments(std::vector<std::string>(argv, argv + argc));
    // Before anything else: the program running on this display takes the files, and this start ends.
    const std::unique_ptr<StartHandOver> door = handOverAtStart(argc, argv, files);
    if (door && door->outcome() == StartHandOver::Outcome::handedOver)
        return 0;
    if (door)
        files = door->files();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    GuardedApplication app(argc, argv);
    installApplicationParts();
    AppDelegate delegate;
    // Ended before the event loop runs (a quit or a signal taken up while a map named at launch opened), the
    // program does not start the loop: a quit then would be lost.
    bool ended = false;
    // From the program's end on, later starts wait for it to be gone and run as the program themselves.
    const auto closeDoor = [&door] {
        if (door)
            door->close();
    };
    if (door)
        door->listen([&delegate](const StartRequest& request) { delegate.openHandedOver(request); });
    delegate.documents().setTerminateHandler([&ended, closeDoor] {
        closeDoor();
        ended = true;
        QApplication::quit();
    });
    delegate.documents().setWindowMaker(
        [](const std::shared_ptr<VQDocument>& document, const QString& title, DocumentWindows& windows) {
            return new MindMapEditorWindowController(document, title,
                                                     std::make_unique<DocumentCommands>(document, windows));
        });
    // Unsaved maps are kept in the data folder until they are saved, so that they come back after a crash.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        delegate.documents().setRecoveryFolder(data.toStdString() + "/" + Database::bundleIdentifier + "/Recovery");
    // Ended by the session: the maps with files are saved into them on the way out, the others kept.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&delegate, closeDoor] {
        closeDoor();
        delegate.documents().controller().autosaveAllQuietly();
    });
    // Ended by a signal (logging out, kill, Ctrl+C in a terminal): the same, and no question stops it. An open
    // under way ends first, so that the map it shows is saved too, and so does other long work (a save, an export
    // drawing its map), which the saves would otherwise run inside of. Signals that come after it, until the maps
    // are written, change nothing.
    TerminationSignals::watch([&delegate, &ended, closeDoor](int) {
        TerminationSignals::endingNow();
        closeDoor();
        // Pictures being read stop at once: an open waiting for them ends now.
        PictureReading::stopAll();
        delegate.documents().controller().whenNotOpening([&delegate, &ended] {
            LongWork::whenNotBusy([&delegate, &ended] {
                delegate.documents().controller().endQuietly();
                ended = true;
                QCoreApplication::exit(0);
            });
        });
    });
    delegate.launchWorker(); // settings and banner before any document opens
    followAppearanceInApplication();
    delegate.openDocuments(files);
    int status = 0;
    if (!ended) {
        RunLoop::post([&delegate] { delegate.setUpUpdates(); }); // once launching has finished
        status = app.exec();
    }
    closeDoor();
    return status;
}

} // namespace velquine
