#pragma once

// The questions and reports of the document commands: the open and save panels (filtered through the table of
// file types), Save / Don't Save / Cancel, overwriting a file another program changed, reverting, the page
// setup and print panels and the error reports. Each is a virtual function, so tests put a subclass with ready
// answers in place of the real dialogs.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/HeldKeys.h"
#include "platform/DocumentController.h"

class QDateTime;
class QPageLayout;
class QPrinter;
class QWidget;

namespace velquine {

class DocumentDialogs {
public:
    virtual ~DocumentDialogs();

    // The open panel's filter: every type of the file-type table, then all files.
    static QString openPanelFilter();
    // The save panel's filter: the program's own document type.
    static QString savePanelFilter();

    // The panels start in the folder given (the document's own), else where the last file was opened or
    // saved (FileDialogFolders).
    virtual std::vector<std::string> runOpenPanel(QWidget* parent);
    // The hold of the keys typed since the open panel was answered (HeldKeys), for the open it starts.
    std::optional<HeldKeys::Hold> takeOpenPanelKeys() { return std::exchange(openPanelKeys_, std::nullopt); }
    virtual std::optional<std::string> runSavePanel(QWidget* parent, const QString& suggestedName,
                                                    const QString& folder);
    virtual SaveChangesAnswer askToSaveChanges(QWidget* parent, const QString& name, bool quitting);
    virtual bool askToOverwriteChangedFile(QWidget* parent, const QString& name);
    virtual bool askToRevert(QWidget* parent, const QString& name);
    // True when the user accepted the page setup (the layout then holds the chosen paper and orientation).
    virtual bool runPageLayout(QWidget* parent, QPageLayout& layout);
    // True when the user asked to print (the printer then holds the chosen settings).
    virtual bool runPrintPanel(QWidget* parent, QPrinter& printer);
    // Reports; shown without waiting for the user, unless a save's error is to wait until it is read.
    virtual void showOpenError(QWidget* parent, const QString& name, const QString& reason);
    // The files of one open that could not be opened, each name with its reason, in one report (showOpenError's
    // for one).
    virtual void showOpenErrors(QWidget* parent, const std::vector<std::pair<QString, QString>>& failures);
    // The file opened, but part of it could not be read (the reason says which).
    virtual void showOpenWarning(QWidget* parent, const QString& name, const QString& reason);
    // The same told by itself once the window is up: in the window's message bar (MessageBar), which leaves the
    // keys and the window alone; as showOpenWarning in a window without one.
    virtual void showReadWarningInWindow(QWidget* window, const QString& name, const QString& reason);
    // A save's failure; one that came by itself (ReportTiming::byItself: an automatic save's, tried again by
    // itself) is told in the message bar of the window given, as showReadWarningInWindow is, and the others by a
    // dialog.
    virtual void showSaveError(QWidget* parent, const QString& name, const QString& reason, ReportTiming timing);
    // The file was changed by another program, found by an automatic save (in place of a failure that stood), told
    // as showSaveError tells one that came by itself, with what the user can do.
    virtual void showFileChangedInWindow(QWidget* window, const QString& name);
    // Comes by itself: told in the message bar of the document's window (a dialog without one).
    virtual void showRecoveryCopyError(QWidget* window, const QString& name, const QString& reason);
    // What a report told in the window's message bar is no longer so: it goes (if the bar still shows it).
    virtual void withdrawReportInWindow(QWidget* window, StandingReport report);
    // The read warning told in the window's bar as it stands now, in its place; it goes when the reason is empty.
    virtual void reviseReadWarningInWindow(QWidget* window, const QString& name, const QString& reason);
    // The map of the window was recovered from the copy of its unsaved changes written at that time (invalid when
    // not known): told once in the window's message bar; only logged in a window without one.
    virtual void showRecoveredInWindow(QWidget* window, const QString& name, const QDateTime& written);
    virtual void showRecoveredCopiesLeft(QWidget* parent, std::size_t count, const QString& folder);
    virtual void showPrintError(QWidget* parent, const QString& name);

private:
    std::optional<HeldKeys::Hold> openPanelKeys_;
};

} // namespace velquine
