/*
 * Puts on screen the questions, panels and reports of the document commands, and keeps the keys
 * typed after an open panel for the caller. Questions are QMessageBox objects whose standard
 * buttons get their texts here, so that each has an access key. Reports that come by themselves go
 * to the MessageBar of the document's window, tagged with a subject string, so that later calls
 * can revise or withdraw just that report; a window without a bar gets a dialog instead, or only a
 * log line for a recovery. runOpenPanel starts a key hold in openPanelKeys_ when the panel is
 * accepted, and takeOpenPanelKeys hands it to the caller after the panel returns.
 */
#include "app/DocumentDialogs.h"

#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "document/FileTypes.h"
#include "kit/Alert.h"
#include "kit/FileDialogFolders.h"
#include "kit/FilePanel.h"
#include "kit/HeldKeys.h"
#include "kit/MessageBar.h"
#include "kit/PlainText.h"
#include "platform/Log.h"

namespace velquine {

namespace {

// Each extension becomes a glob, so a type with extensions a and b gives "*.a *.b"; a type with no
// extensions gives an empty string.
QString patterns(const FileType& type)
{
    QStringList list;
    for (const std::string& extension : type.extensions)
        list << QStringLiteral("*.") + QString::fromStdString(extension);
    return list.join(u' ');
}

// A report that does not wait (Ctrl+Q on it quits as elsewhere), or one that returns once read (a step of the work
// under way, which a quit would cut short); one that came by itself but finds no message bar does not wait.
void showReport(QWidget* parent, const QString& objectName, const QString& text, const QString& detail,
                ReportTiming timing = ReportTiming::atOnce)
{
    const Report report{.objectName = objectName, .messageText = text, .informativeText = detail};
    // Only untilRead waits; atOnce and byItself both show without waiting.
    if (timing == ReportTiming::untilRead)
        report.runOver(parent);
    else
        report.showOver(parent);
}

// Every button of a question has an access key (Alt and the underlined letter), as on the desktops' own: the
// standard buttons' texts are given here, since the toolkit's own have none without a desktop's theme.
void nameButton(QMessageBox& box, QMessageBox::StandardButton button, const QString& text)
{
    // The button must be one the box was built with, since button() finds only those.
    box.button(button)->setText(text);
}

// A question whose answer destroys something: Cancel (the default) or the action, named with its access key;
// true for the action.
bool confirm(QWidget* parent, const QString& objectName, const QString& text, const QString& detail,
             const QString& action)
{
    // The texts are left empty here and set through setPlainTexts, as in every question of this
    // file.
    QMessageBox box(QMessageBox::Warning, QObject::tr("Velquine"), QString(), QMessageBox::Cancel, parent);
    box.setObjectName(objectName);
    setPlainTexts(box, text, detail);
    nameButton(box, QMessageBox::Cancel, QObject::tr("&Cancel"));
    // The destructive button is added next to Cancel, and Cancel stays the default, so Return
    // alone never destroys anything.
    QPushButton* confirmed = box.addButton(action, QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Escape, Cancel or closing the box leaves some other button, or none, as the clicked one, so
    // each of them answers false.
    return box.clickedButton() == confirmed;
}

QString partlyReadText(const QString& name)
{
    // The dialog and the bar share this heading, so a revised read warning keeps the wording of
    // the first one.
    return QObject::tr("Part of the file “%1” could not be read.").arg(name);
}

// What the reports that stand in a window's bar until they no longer hold are about (MessageBar::subject).
const QString readWarningSubject = QStringLiteral("readWarning");
// These strings must match between showing a report and withdrawing or revising it;
// readWarningSubject has no StandingReport value and is used only by the read-warning functions.
const QString saveFailureSubject = QStringLiteral("saveFailure");
const QString recoveryCopyFailureSubject = QStringLiteral("recoveryCopyFailure");
const QString fileChangedSubject = QStringLiteral("fileChanged");
const QString recoveredSubject = QStringLiteral("recovered");

QString subjectOf(StandingReport report)
{
    switch (report) {
    case StandingReport::saveFailure:
        return saveFailureSubject;
    case StandingReport::recoveryCopyFailure:
        return recoveryCopyFailureSubject;
    case StandingReport::fileChanged:
        return fileChangedSubject;
    case StandingReport::recovered:
        return recoveredSubject;
    }
    // Reached only by a value outside the enumerators; the empty subject then matches no report
    // shown here.
    return QString();
}

MessageBar* barOf(QWidget* window)
{
    // findChild searches every descendant of the window, and a null window gives null, so each
    // caller falls back to a dialog or does nothing.
    return window ? window->findChild<MessageBar*>() : nullptr;
}

// A report that came by itself, in the message bar of the document's window (logged, so that it is kept once
// closed); false when the window has no bar.
bool showInBar(QWidget* window, const QString& name, const QString& text, const QString& detail,
               const QString& subject)
{
    MessageBar* bar = barOf(window);
    if (!bar)
        return false;
    bar->showMessage(text, detail, subject);
    // The bar's own text is logged, so the log keeps what the user actually saw.
    VQ_LOG("showInBar", "shown in the window of " + name.toStdString() + ": " + bar->text().toStdString());
    return true;
}

QString recoveryCopyText(const QString& name)
{
    return QObject::tr("The unsaved changes of “%1” could not be kept for recovery.").arg(name);
}

} // namespace

DocumentDialogs::~DocumentDialogs() = default;

QString DocumentDialogs::openPanelFilter()
{
    QStringList all;
    for (const FileType& type : FileTypes::all())
        all << patterns(type);
    // With two types, say, the result is "Maps and outlines (*.a *.b);;All files (*)".
    return QObject::tr("Maps and outlines (%1);;All files (*)").arg(all.join(u' '));
}

QString DocumentDialogs::savePanelFilter()
{
    // The first entry of the file-type table is taken as the program's own type.
    return QObject::tr("Velquine maps (%1)").arg(patterns(FileTypes::all().front()));
}

std::vector<std::string> DocumentDialogs::runOpenPanel(QWidget* parent)
{
    // The panel is made on the heap because it has to outlive this call while the keys are held.
    auto* panel = new FilePanel(parent, QObject::tr("Open"), FileDialogFolders::startFolder(), openPanelFilter(),
                                FilePanel::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFiles);
    // The keys typed right after the choice (Return, then at once the map's first keys) are held from then on for
    // the map that opens (takeOpenPanelKeys), not left to the window the panel goes back to. The X server sends
    // those typed before the panel went to the panel's window: it stays (hidden) until they are given, else the
    // toolkit drops them.
    QObject::connect(panel, &QDialog::accepted, [this, parent] {
        // Each acceptance starts a fresh hold, in place of any earlier hold not yet taken.
        openPanelKeys_.emplace();
        HeldKeys::leftFor(parent ? parent->window() : nullptr);
    });
    std::vector<std::string> paths;
    // Names are converted with toStdString, which encodes them as UTF-8.
    if (panel->exec() == QDialog::Accepted)
        for (const QString& file : panel->selectedFiles())
            paths.push_back(file.toStdString());
    // The panel is not deleted here; HeldKeys receives it so that it stays until the held keys are
    // given.
    HeldKeys::keepWhileHolding(panel);
    if (!paths.empty())
        FileDialogFolders::noteChosenFile(QString::fromStdString(paths.front()));
    return paths;
}

std::optional<std::string> DocumentDialogs::runSavePanel(QWidget* parent, const QString& suggestedName,
                                                         const QString& folder)
{
    FilePanel panel(parent, QObject::tr("Save As"), FileDialogFolders::startFolder(folder), savePanelFilter(),
                    FilePanel::AcceptSave);
    panel.selectFile(suggestedName);
    // An accepted panel that has no chosen path counts as cancelled.
    if (panel.exec() != QDialog::Accepted || panel.chosenPath().isEmpty())
        return std::nullopt;
    const QString file = panel.chosenPath();
    FileDialogFolders::noteChosenFile(file);
    return file.toStdString();
}

SaveChangesAnswer DocumentDialogs::askToSaveChanges(QWidget* parent, const QString& name, bool quitting)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Velquine"), QString(),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("saveChangesQuestion"));
    setPlainTexts(box, QObject::tr("Do you want to save the changes made to the document “%1”?").arg(name),
                  quitting ? QObject::tr("Your changes will be lost if you don't save them or keep them for the next "
                                         "start.")
                           : QObject::tr("Your changes will be lost if you don't save them."));
    nameButton(box, QMessageBox::Save, QObject::tr("&Save"));
    nameButton(box, QMessageBox::Discard, QObject::tr("&Don't Save"));
    nameButton(box, QMessageBox::Cancel, QObject::tr("&Cancel"));
    // Offered whenever the program quits, whatever kept the map from its file (no file yet, a failed save, another
    // program's change): the question's buttons stay where the user learnt them.
    QPushButton* keep = quitting ? box.addButton(QObject::tr("Quit and &keep the changes for the next start"),
                                                 QMessageBox::AcceptRole)
                                 : nullptr;
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    // exec() returns no standard value for the added keep button, so clickedButton is checked
    // before the switch.
    const int answer = box.exec();
    if (keep && box.clickedButton() == keep)
        return SaveChangesAnswer::keepForNextStart;
    switch (answer) {
    case QMessageBox::Save:
        return SaveChangesAnswer::save;
    case QMessageBox::Discard:
        return SaveChangesAnswer::dontSave;
    default:
        // Escape and closing the box by its frame both end up here.
        return SaveChangesAnswer::cancel;
    }
}

bool DocumentDialogs::askToOverwriteChangedFile(QWidget* parent, const QString& name)
{
    return confirm(parent, QStringLiteral("fileChangedQuestion"),
                   QObject::tr("The file of the document “%1” was changed by another application.").arg(name),
                   QObject::tr("Do you want to overwrite it with your version?"), QObject::tr("&Overwrite"));
}

bool DocumentDialogs::askToRevert(QWidget* parent, const QString& name)
{
    return confirm(parent, QStringLiteral("revertQuestion"),
                   QObject::tr("Do you want to revert “%1” to the last saved version?").arg(name),
                   QObject::tr("Your current changes will be lost."), QObject::tr("&Revert"));
}

bool DocumentDialogs::runPageLayout(QWidget* parent, QPageLayout& layout)
{
    // The printer only carries the layout to and from the dialog; when the dialog is rejected, the
    // caller's layout stays untouched.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    QPageSetupDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("pageSetupDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    layout = printer.pageLayout();
    return true;
}

bool DocumentDialogs::runPrintPanel(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    // The dialog writes the chosen settings into the caller's printer.
    return dialog.exec() == QDialog::Accepted;
}

void DocumentDialogs::showOpenError(QWidget* parent, const QString& name, const QString& reason)
{
    showReport(parent, QStringLiteral("openFailureMessage"),
               QObject::tr("The document “%1” could not be opened.").arg(name), reason);
}

void DocumentDialogs::showOpenErrors(QWidget* parent, const std::vector<std::pair<QString, QString>>& failures)
{
    if (failures.size() == 1) {
        // A single failure keeps the single-file wording and its reason as the detail.
        showOpenError(parent, failures.front().first, failures.front().second);
        return;
    }
    // Each name with its reason under it; a list of many files names the first ones and counts the rest.
    constexpr std::size_t mostNamed = 20;
    QStringList entries;
    // With 25 failures, say, the first 20 are listed with their reasons, "…and 5 more." follows,
    // and the heading reads "25 documents could not be opened."
    for (std::size_t i = 0; i < failures.size() && i < mostNamed; ++i)
        entries << failures[i].first + u'\n' + failures[i].second;
    if (failures.size() > mostNamed)
        entries << QObject::tr("…and %n more.", nullptr, int(failures.size() - mostNamed));
    showReport(parent, QStringLiteral("openFailureMessage"),
               QObject::tr("%n documents could not be opened.", nullptr, int(failures.size())),
               entries.join(QStringLiteral("\n\n")));
}

void DocumentDialogs::showOpenWarning(QWidget* parent, const QString& name, const QString& reason)
{
    showReport(parent, QStringLiteral("partlyReadMessage"), partlyReadText(name), reason);
}

void DocumentDialogs::showReadWarningInWindow(QWidget* window, const QString& name, const QString& reason)
{
    // Without a bar, the dialog opens over the window itself.
    if (!showInBar(window, name, partlyReadText(name), reason, readWarningSubject))
        showOpenWarning(window, name, reason);
}

void DocumentDialogs::showSaveError(QWidget* parent, const QString& name, const QString& reason, ReportTiming timing)
{
    const QString text = QObject::tr("The document “%1” could not be saved.").arg(name);
    // Only byItself reports go to the bar; reports with the other timings open a dialog at once,
    // without the note about trying again.
    if (timing != ReportTiming::byItself) {
        showReport(parent, QStringLiteral("saveFailureMessage"), text, reason, timing);
        return;
    }
    // The reason comes first and the retry note after it, on a line of its own.
    const QString detail = reason + u'\n' + QObject::tr("Velquine tries again by itself.");
    if (!showInBar(parent, name, text, detail, saveFailureSubject))
        showReport(parent, QStringLiteral("saveFailureMessage"), text, detail, timing);
}

void DocumentDialogs::showFileChangedInWindow(QWidget* window, const QString& name)
{
    const QString text = QObject::tr("The file of the document “%1” was changed by another application.").arg(name);
    const QString detail = QObject::tr("Your changes are kept in a copy for recovery and are no longer saved by "
                                       "themselves. Save asks whether to overwrite the file with your version, Save "
                                       "As\u2026 keeps both, and Revert to Saved takes the other version.");
    // The file-changed heading repeats the wording of askToOverwriteChangedFile's question.
    if (!showInBar(window, name, text, detail, fileChangedSubject))
        showReport(window, QStringLiteral("fileChangedMessage"), text, detail);
}

void DocumentDialogs::showRecoveryCopyError(QWidget* window, const QString& name, const QString& reason)
{
    // The reason follows the line about the changes being lost, after a line break.
    const QString detail = QObject::tr("If Velquine ends before they are saved, they are lost.\n%1").arg(reason);
    if (!showInBar(window, name, recoveryCopyText(name), detail, recoveryCopyFailureSubject))
        showReport(window, QStringLiteral("recoveryCopyFailureMessage"), recoveryCopyText(name), detail);
}

void DocumentDialogs::withdrawReportInWindow(QWidget* window, StandingReport report)
{
    MessageBar* bar = barOf(window);
    if (!bar)
        return;
    const QString subject = subjectOf(report);
    // The log entry is written only when the bar currently shows this subject; withdraw is called
    // with the subject in every case.
    if (bar->subject() == subject && bar->isVisible())
        VQ_LOG("showInBar", "withdrawn, no longer so: " + bar->text().toStdString());
    bar->withdraw(subject);
}

void DocumentDialogs::reviseReadWarningInWindow(QWidget* window, const QString& name, const QString& reason)
{
    MessageBar* bar = barOf(window);
    if (!bar)
        return;
    // An empty reason means no part of the file is unread any longer.
    if (reason.isEmpty())
        bar->withdraw(readWarningSubject);
    else
        bar->revise(readWarningSubject, partlyReadText(name), reason);
}

void DocumentDialogs::showRecoveredInWindow(QWidget* window, const QString& name, const QDateTime& written)
{
    const QString heading = QObject::tr("“%1” was recovered with its unsaved changes.").arg(name);
    const QString ended = QObject::tr("Velquine ended before they were saved.");
    // A time that is not valid leaves the "kept on" sentence out; a valid one is shown in local
    // time, in the locale's short format.
    const QString detail =
        written.isValid()
            ? ended + u' '
                  + QObject::tr("They are as they were kept on %1.")
                        .arg(QLocale().toString(written.toLocalTime(), QLocale::ShortFormat))
            : ended;
    if (!showInBar(window, name, heading, detail, recoveredSubject))
        VQ_LOG("showRecoveredInWindow", name.toStdString() + " was recovered; its window has no bar to tell it");
}

void DocumentDialogs::showRecoveredCopiesLeft(QWidget* parent, std::size_t count, const QString& folder)
{
    // One copy gets the singular sentence, any other count the plural one; maximumReopenedCopies
    // fills both %1 places of the detail.
    const Report report{
        .icon = QMessageBox::Information,
        .objectName = QStringLiteral("recoveredCopiesLeftMessage"),
        .messageText = count == 1
                           ? QObject::tr("1 more map with unsaved changes from an earlier session waits.")
                           : QObject::tr("%1 more maps with unsaved changes from earlier sessions wait.").arg(count),
        .informativeText =
            QObject::tr("Velquine opened the %1 that waited longest. The others open, %1 at a time, the next times "
                        "Velquine starts, those that waited longest first. To open them now, choose File > Open… and "
                        "select them in “%2”. Each stays until its map is saved or closed without saving.")
                .arg(DocumentController::maximumReopenedCopies)
                .arg(folder)};
    // Logged, so that what it told is kept once it is closed.
    VQ_LOG("showRecoveredCopiesLeft", "shown: " + report.messageText.toStdString() + "\n"
                                          + report.informativeText.toStdString());
    // The report is shown without waiting for the user.
    report.showOver(parent);
}

void DocumentDialogs::showPrintError(QWidget* parent, const QString& name)
{
    // A print failure has no reason to show, so the detail is empty.
    showReport(parent, QStringLiteral("printFailureMessage"),
               QObject::tr("The document “%1” could not be printed.").arg(name), QString());
}

} // namespace velquine
