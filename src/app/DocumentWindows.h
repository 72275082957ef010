#pragma once

// The window side of the open documents: one window per document, made, found, brought forward and closed
// for the document controller, the document's name and edited mark in its title, and the controller's
// questions answered through the dialogs (which tests replace).
//
// Any top-level widget can be a document's window: the window maker builds it (with the document's File
// commands, DocumentCommands, in its responder chain), and this class links it to the controller: closing it
// asks the controller first, and the controller lets the document go when the window is destroyed.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/DocumentDialogs.h"
#include "kit/HeldKeys.h"
#include "platform/DocumentController.h"

namespace velquine {

class VQDocument;

class DocumentWindows : public DocumentControllerHost {
public:
    DocumentWindows();
    ~DocumentWindows() override;

    // Makes the window of a document; the title is the document's name.
    using WindowMaker = std::function<QWidget*(const std::shared_ptr<VQDocument>& document, const QString& title,
                                               DocumentWindows& windows)>;

    DocumentController& controller() { return *controller_; }
    // Where the copies of unsaved maps are kept for recovery (DocumentController::setRecoveryFolder); the file
    // dialogs never take it up as the folder to start in.
    void setRecoveryFolder(const std::string& folder);
    void setWindowMaker(WindowMaker maker) { windowMaker_ = std::move(maker); }
    DocumentDialogs& dialogs() { return *dialogs_; }
    void setDialogs(std::unique_ptr<DocumentDialogs> dialogs) { dialogs_ = std::move(dialogs); }
    // What ending the program does (nothing until the application sets it).
    void setTerminateHandler(std::function<void()> handler) { terminateHandler_ = std::move(handler); }

    // From the first hold to the end of the last, the files that cannot be opened are told together, in one
    // report naming each with its reason, as the last hold ends: an open of several files (a launch, the open
    // panel's choice) shows one report, not one per file. An open holds them while it runs (openingBegan).
    void holdOpenErrors() { ++openErrorHolds_; }
    void releaseOpenErrors();

    // The document windows that are still there, in the order they were made.
    std::vector<QWidget*> windows() const;
    QWidget* windowFor(const Document& document) const;
    // The document window the user had last, still there: the one active last, else the one made last.
    QWidget* windowUsedLast() const;
    // Raises the window (shown again when minimized) and gives it the keyboard, at the user's request made at
    // that X server time (0: now), as the window manager honours a request of the user's (WindowActivation).
    static void bringWindowForward(QWidget* window, std::uint32_t userTime = 0);
    // The document's name in its window's title, with "*" after it while it has unsaved work: a change not
    // saved yet, or one under way.
    QString windowTitle(const Document& document) const;

    // Lets the user choose the paper that printing the document uses from then on (kept with the open
    // document, not in its file).
    void runPageLayout(VQDocument& document);
    // Prints the map through the print panel; a failure is reported.
    void printDocument(VQDocument& document);

    // DocumentControllerHost
    std::shared_ptr<Document> makeUntitledDocument() override;
    std::shared_ptr<Document> makeDocument(const std::string& path) override;
    void showDocument(const std::shared_ptr<Document>& document) override;
    void bringDocumentForward(Document& document) override;
    void closeDocumentWindow(Document& document) override;
    void documentStateChanged(Document& document) override;
    void terminate() override;
    // The keys typed during an open are held for the window it shows (HeldKeys).
    void openingBegan() override;
    void openingEnded() override;
    std::vector<std::string> runOpenPanel() override;
    std::optional<std::string> runSavePanel(Document& document, const std::string& suggestedName) override;
    SaveChangesAnswer askToSaveChanges(Document& document, bool quitting) override;
    bool askToOverwriteChangedFile(Document& document) override;
    bool askToRevert(Document& document) override;
    void showOpenError(const std::string& path, const std::string& reason) override;
    void showOpenWarning(Document& document, const std::string& path, const std::string& reason) override;
    void showReadWarningInWindow(Document& document, const std::string& path, const std::string& reason) override;
    void showSaveError(Document& document, const std::string& reason, ReportTiming timing) override;
    void showRecoveryCopyError(Document& document, const std::string& reason) override;
    void showFileChangedMeanwhile(Document& document) override;
    void reportEnded(Document& document, StandingReport report) override;
    void showRecovered(Document& document, const QDateTime& written) override;
    void showRecoveredCopiesLeft(std::size_t count, const std::string& folder) override;

private:
    QString name(const Document& document) const;
    // The document's window, else the active window: the parent of a question.
    QWidget* parentFor(const Document* document) const;
    // Closing the window asks the controller; its end lets the document go.
    void link(QWidget* window, const std::shared_ptr<Document>& document);
    // The read warning told in the document's window (empty for none) is the one given, or still stands as it
    // did though the map changed (Document::readWarningNow): the window's bar is told what changed.
    void noteReadWarningTold(const Document& document, const std::string& warning);
    void reviseReadWarning(Document& document);

    struct Entry {
        QPointer<QWidget> window;
        const Document* document;
        // The read warning told in the window, and as its bar shows it now.
        std::string readWarningTold;
        std::string readWarningShown;
    };
    std::unique_ptr<DocumentDialogs> dialogs_;
    std::function<void()> terminateHandler_;
    WindowMaker windowMaker_;
    std::vector<Entry> windows_;
    // The document window active last, and the watch that notes it.
    QPointer<QWidget> activeLast_;
    QMetaObject::Connection activeWatch_;
    // The keys typed during an open, from the open panel's answer on, until the open has ended.
    std::optional<HeldKeys::Hold> openingKeys_;
    // The holds of the open errors, and the errors held: each file's name and reason.
    int openErrorHolds_ = 0;
    std::vector<std::pair<QString, QString>> openErrorsHeld_;
    // Made last, so it goes first: it holds this host.
    std::unique_ptr<DocumentController> controller_;
};

} // namespace velquine
