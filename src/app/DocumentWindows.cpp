#include "app/DocumentWindows.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QWindow>

#include "app/DocumentCommands.h"
#include "app/DocumentWindow.h"
#include "document/DocumentFactory.h"
#include "document/FileTypes.h"
#include "document/PrintOperation.h"
#include "document/VQDocument.h"
#include "kit/FileDialogFolders.h"
#include "kit/FocusReturn.h"
#include "kit/HeldKeys.h"
#include "kit/PlainText.h"
#include "kit/WindowPlacement.h"
#include "platform/LongWork.h"
#include "platform/OutOfMemory.h"
#include "platform/UserReason.h"
#include "platform/WindowActivation.h"
#include "platform/WindowFrames.h"

namespace velquine {

namespace {

// Asks the controller before the window closes, and keeps the window's frame for its file when it does.
class CloseGuard : public QObject {
public:
    CloseGuard(QWidget* window, DocumentController& controller, std::weak_ptr<Document> document)
        : QObject(window), controller_(controller), document_(std::move(document))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || watched != parent())
            return false;
        const std::shared_ptr<Document> document = document_.lock();
        if (document && !controller_.shouldCloseDocument(*document)) {
            event->ignore();
            return true;
        }
        if (document && document->fileURL())
            WindowFrames::note(*document->fileURL(),
                               static_cast<QWidget*>(watched)->saveGeometry().toBase64().toStdString());
        return false;
    }

private:
    DocumentController& controller_;
    std::weak_ptr<Document> document_;
};

// The document window the user used last: the active one, else the one made last.
QWidget* lastUsedWindow(const std::vector<QWidget*>& windows)
{
    for (QWidget* window : windows)
        if (window->isActiveWindow())
            return window;
    return windows.empty() ? nullptr : windows.back();
}

} // namespace

DocumentWindows::DocumentWindows()
    : dialogs_(std::make_unique<DocumentDialogs>()),
      windowMaker_([](const std::shared_ptr<VQDocument>& document, const QString& title, DocumentWindows& windows) {
          return new DocumentWindow(document, title, std::make_unique<DocumentCommands>(document, windows));
      }),
      controller_(std::make_unique<DocumentController>(*this))
{
    activeWatch_ = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [this] {
        QWidget* active = QApplication::activeWindow();
        for (const Entry& entry : windows_)
            if (entry.window && entry.window == active)
                activeLast_ = active;
    });
}

DocumentWindows::~DocumentWindows()
{
    QObject::disconnect(activeWatch_);
    terminateHandler_ = nullptr;
    for (const Entry& entry : windows_)
        delete entry.window.data();
    controller_.reset();
}

void DocumentWindows::setRecoveryFolder(const std::string& folder)
{
    controller_->setRecoveryFolder(folder);
    FileDialogFolders::setOwnFolder(QString::fromStdString(folder));
}

std::vector<QWidget*> DocumentWindows::windows() const
{
    std::vector<QWidget*> open;
    for (const Entry& entry : windows_)
        if (entry.window)
            open.push_back(entry.window);
    return open;
}

QWidget* DocumentWindows::windowFor(const Document& document) const
{
    for (const Entry& entry : windows_)
        if (entry.window && entry.document == &document)
            return entry.window;
    return nullptr;
}

QWidget* DocumentWindows::windowUsedLast() const
{
    if (activeLast_ && activeLast_->isVisible())
        return activeLast_;
    return lastUsedWindow(windows());
}

void DocumentWindows::bringWindowForward(QWidget* window, std::uint32_t userTime)
{
    if (!window)
        return;
    // A minimized window shows again as it was (maximized, say); one that is not keeps its state.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // The window the keyboard returns to once a panel that named it has gone.
    FocusReturn::broughtForward(window);
    if (!WindowActivation::bringForward(window->windowHandle(), userTime))
        window->activateWindow();
}

void DocumentWindows::link(QWidget* window, const std::shared_ptr<Document>& document)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    new CloseGuard(window, *controller_, document);
    QObject::connect(window, &QObject::destroyed, [this, weak = std::weak_ptr<Document>(document)] {
        if (const std::shared_ptr<Document> gone = weak.lock())
            controller_->documentWindowClosed(*gone);
    });
    std::erase_if(windows_, [](const Entry& entry) { return !entry.window; });
    windows_.push_back({window, document.get(), {}, {}});
}

QString DocumentWindows::name(const Document& document) const
{
    return QString::fromStdString(controller_->displayName(document));
}

QString DocumentWindows::windowTitle(const Document& document) const
{
    // A change under way (a title being typed) is unsaved too, though an automatic save has written the rest.
    return document.hasUnsavedWork() ? name(document) + u'*' : name(document);
}

QWidget* DocumentWindows::parentFor(const Document* document) const
{
    if (document)
        if (QWidget* window = windowFor(*document))
            return window;
    return QApplication::activeWindow();
}

void DocumentWindows::runPageLayout(VQDocument& document)
{
    QPageLayout layout = document.printInfo;
    if (dialogs_->runPageLayout(parentFor(&document), layout))
        document.printInfo = layout;
}

void DocumentWindows::printDocument(VQDocument& document)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printOperation(document)->pageLayout());
    // The print dialog names the PDF it offers after the document, and a print queue shows the name.
    printer.setDocName(nameWithoutMarkup(name(document)));
    if (!dialogs_->runPrintPanel(parentFor(&document), printer))
        return;
    // The paper chosen in the dialog is the one the map is fitted to.
    document.printInfo = printer.pageLayout();
    bool printed = false;
    const bool enoughMemory = OutOfMemory::guard(UserReason::noMemoryToPrint, [&] {
        const LongWork::Busy busy(QObject::tr("Printing \u201c%1\u201d\u2026").arg(name(document)).toStdString());
        printed = printOperation(document)->run(printer);
    });
    // A PDF file the print could not finish is no PDF: it goes.
    if (!enoughMemory && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
    if (enoughMemory && !printed)
        dialogs_->showPrintError(parentFor(&document), name(document));
}

// ---- Documents and windows ----

std::shared_ptr<Document> DocumentWindows::makeUntitledDocument()
{
    return DocumentFactory::makeUntitledDocument();
}

std::shared_ptr<Document> DocumentWindows::makeDocument(const std::string& path)
{
    return DocumentFactory::makeDocumentForURL(path, FileTypes::typeNameForFile(path));
}

void DocumentWindows::showDocument(const std::shared_ptr<Document>& document)
{
    const std::vector<QWidget*> others = windows();
    QWidget* window =
        windowMaker_(std::dynamic_pointer_cast<VQDocument>(document), plainWindowTitle(windowTitle(*document)), *this);
    link(window, document);
    // Where and how large the document's window was when it last closed, else a step on from the last window;
    // wholly on the screen either way.
    const std::optional<std::string> frame = document->fileURL() ? WindowFrames::frame(*document->fileURL()) : std::nullopt;
    if (!frame || !window->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*frame))))
        WindowPlacement::placeCascaded(window, lastUsedWindow(others));
    WindowPlacement::fitOnScreen(window);
    // A map opened shows without taking the keyboard: it is asked for it once the open has ended, unless the user
    // turned to another window meanwhile.
    if (controller_->isOpening()) {
        HeldKeys::showMade(window);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void DocumentWindows::bringDocumentForward(Document& document)
{
    if (QWidget* window = windowFor(document)) {
        // The user asked for it now (the open panel, another start naming its file).
        bringWindowForward(window);
        if (controller_->isOpening())
            HeldKeys::deliverTo(window);
    }
}

void DocumentWindows::closeDocumentWindow(Document& document)
{
    if (QWidget* window = windowFor(document)) {
        window->close();
        delete window; // at once: the controller lets the document go with it
    }
}

void DocumentWindows::documentStateChanged(Document& document)
{
    if (QWidget* window = windowFor(document)) {
        window->setWindowTitle(plainWindowTitle(windowTitle(document)));
        if (auto* plain = qobject_cast<DocumentWindow*>(window))
            plain->refreshContent();
        reviseReadWarning(document);
    }
}

void DocumentWindows::noteReadWarningTold(const Document& document, const std::string& warning)
{
    for (Entry& entry : windows_)
        if (entry.window && entry.document == &document)
            entry.readWarningTold = entry.readWarningShown = warning;
}

void DocumentWindows::reviseReadWarning(Document& document)
{
    for (Entry& entry : windows_) {
        if (!entry.window || entry.document != &document || entry.readWarningTold.empty())
            continue;
        std::string now = document.readWarningNow(entry.readWarningTold);
        if (now == entry.readWarningShown)
            continue;
        entry.readWarningShown = std::move(now);
        dialogs_->reviseReadWarningInWindow(entry.window, name(document),
                                            QString::fromStdString(entry.readWarningShown));
    }
}

void DocumentWindows::terminate()
{
    if (terminateHandler_)
        terminateHandler_();
}

void DocumentWindows::openingBegan()
{
    if (!openingKeys_)
        openingKeys_.emplace();
    holdOpenErrors();
}

void DocumentWindows::openingEnded()
{
    // Told while the keys are still held, as a failure in the middle of the open was.
    releaseOpenErrors();
    openingKeys_.reset();
}

void DocumentWindows::releaseOpenErrors()
{
    if (openErrorHolds_ > 0 && --openErrorHolds_ > 0)
        return;
    if (const auto errors = std::exchange(openErrorsHeld_, {}); !errors.empty())
        dialogs_->showOpenErrors(parentFor(nullptr), errors);
}

// ---- Questions ----

std::vector<std::string> DocumentWindows::runOpenPanel()
{
    std::vector<std::string> paths = dialogs_->runOpenPanel(parentFor(nullptr));
    // Held on until the open the panel starts has ended.
    openingKeys_ = dialogs_->takeOpenPanelKeys();
    return paths;
}

std::optional<std::string> DocumentWindows::runSavePanel(Document& document, const std::string& suggestedName)
{
    // Save As starts beside the document's own file.
    const QString folder =
        document.fileURL() ? QFileInfo(QString::fromStdString(*document.fileURL())).absolutePath() : QString();
    return dialogs_->runSavePanel(parentFor(&document), QString::fromStdString(suggestedName), folder);
}

SaveChangesAnswer DocumentWindows::askToSaveChanges(Document& document, bool quitting)
{
    bringDocumentForward(document);
    return dialogs_->askToSaveChanges(parentFor(&document), name(document), quitting);
}

bool DocumentWindows::askToOverwriteChangedFile(Document& document)
{
    return dialogs_->askToOverwriteChangedFile(parentFor(&document), name(document));
}

bool DocumentWindows::askToRevert(Document& document)
{
    return dialogs_->askToRevert(parentFor(&document), name(document));
}

void DocumentWindows::showOpenError(const std::string& path, const std::string& reason)
{
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    if (openErrorHolds_ > 0)
        openErrorsHeld_.emplace_back(name, QString::fromStdString(reason));
    else
        dialogs_->showOpenError(parentFor(nullptr), name, QString::fromStdString(reason));
}

void DocumentWindows::showOpenWarning(Document& document, const std::string& path, const std::string& reason)
{
    // The window has just shown: the keys typed meanwhile are the map's, not a report's.
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    if (QWidget* window = windowFor(document)) {
        dialogs_->showReadWarningInWindow(window, name, QString::fromStdString(reason));
        noteReadWarningTold(document, reason);
    } else
        dialogs_->showOpenWarning(parentFor(&document), name, QString::fromStdString(reason));
}

void DocumentWindows::showReadWarningInWindow(Document& document, const std::string& path, const std::string& reason)
{
    dialogs_->showReadWarningInWindow(windowFor(document), QFileInfo(QString::fromStdString(path)).fileName(),
                                      QString::fromStdString(reason));
    noteReadWarningTold(document, reason);
}

void DocumentWindows::showSaveError(Document& document, const std::string& reason, ReportTiming timing)
{
    // The fixed text of the failure, then its cause.
    const std::string detail = document.saveErrorDetail();
    const std::string shown = detail.empty() || reason.find(detail) != std::string::npos ? reason : reason + "\n" + detail;
    // One that came by itself goes to the document's own window (or, with none, a dialog of its own).
    QWidget* parent = timing == ReportTiming::byItself ? windowFor(document) : parentFor(&document);
    dialogs_->showSaveError(parent, name(document), QString::fromStdString(shown), timing);
}

void DocumentWindows::showRecoveryCopyError(Document& document, const std::string& reason)
{
    dialogs_->showRecoveryCopyError(windowFor(document), name(document), QString::fromStdString(reason));
}

void DocumentWindows::showFileChangedMeanwhile(Document& document)
{
    dialogs_->showFileChangedInWindow(windowFor(document), name(document));
}

void DocumentWindows::reportEnded(Document& document, StandingReport report)
{
    dialogs_->withdrawReportInWindow(windowFor(document), report);
}

void DocumentWindows::showRecovered(Document& document, const QDateTime& written)
{
    dialogs_->showRecoveredInWindow(windowFor(document), name(document), written);
}

void DocumentWindows::showRecoveredCopiesLeft(std::size_t count, const std::string& folder)
{
    dialogs_->showRecoveredCopiesLeft(parentFor(nullptr), count, QString::fromStdString(folder));
}

} // namespace velquine
