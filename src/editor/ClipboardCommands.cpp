/*
 * Carries out the editor's clipboard commands: copy, cut, paste, paste matching style, and copying
 * and pasting a node style. Each command locks the controller's document, works through
 * DocumentClipboard and DocumentLayout, and beeps with a log line when it fails. Cut, paste and
 * style paste run inside a controller session; cut and paste commit it on success and cancel it
 * otherwise, so a failed or out-of-memory edit puts the map back. Reports about refused or unshown
 * pictures are posted to the run loop and shown after the paste has finished.
 */
#include "editor/ClipboardCommands.h"

#include "document/DocumentClipboard.h"
#include "document/DocumentLayout.h"
#include "editor/GraphViewController.h"
#include "canvas/GraphView.h"
#include "kit/Alert.h"
#include "kit/Beep.h"
#include "kit/CommandTable.h"
#include "kit/ImageWell.h"
#include "platform/Log.h"
#include "platform/OutOfMemory.h"
#include "platform/RunLoop.h"
#include "platform/UserReason.h"

#include <QPointer>

namespace velquine {

namespace {

// Logs the failure under this file with the caller's function name and line, then beeps.
void failed(const char* function, long line, const char* message)
{
    debugLog(__FILE__, function, line, message);
    Beep::beep();
}

} // namespace

void ClipboardCommands::registerActions(const AddAction& addAction)
{
    addAction(commandSelector(Command::copy), [this](const ActionItem*) { copy(); });
    addAction(commandSelector(Command::cut), [this](const ActionItem*) { cut(); });
    // Paste keeps the pasted nodes' own style; paste as plain text passes false to match the
    // document instead.
    addAction(commandSelector(Command::paste), [this](const ActionItem*) { paste(true); });
    addAction(commandSelector(Command::pasteAsPlainText), [this](const ActionItem*) { paste(false); });
    addAction(commandSelector(Command::copyNodeStyle), [this](const ActionItem*) { copyNodeStyle(); });
    addAction(commandSelector(Command::pasteNodeStyle), [this](const ActionItem*) { pasteNodeStyle(); });
}

// Copy, cut and paste pass through the door of long work that can run out of memory (thousands of nodes encoded in
// every form, or parted and drawn): when memory runs out, the door tells the user and a cut or paste's session puts
// the map back as it was.
void ClipboardCommands::copy()
{
    auto document = controller_.lockDocument();
    if (!document)
        return;
    auto selection = controller_.projectSelection();
    bool copied = false;
    // The guard returns false after telling the user that memory ran out; the copy then ends with
    // no beep.
    if (!OutOfMemory::guard(UserReason::noMemoryToCopy, [&] {
            // An empty selection counts as a failed copy and beeps below.
            copied = !selection.empty() && DocumentClipboard(*document).copyNodesToPasteBoard(selection);
        }))
        return;
    if (!copied)
        failed("copy(_:)", __LINE__, "copy failed");
}

void ClipboardCommands::cut()
{
    auto document = controller_.lockDocument();
    if (!document)
        return;
    // The session is opened before the work, so a failed cut can be rolled back by cancelling it.
    GraphViewController::CommandSession session = controller_.openSession(*document, "Cut Nodes");
    auto selection = controller_.projectSelection();
    bool cut = false;
    const bool enoughMemory = OutOfMemory::guard(UserReason::noMemoryToCut, [&] {
        cut = !selection.empty() && DocumentClipboard(*document).cutNodesToPasteBoard(selection);
    });
    if (enoughMemory && cut) {
        controller_.commitSession(*document);
        return;
    }
    // When memory ran out the guard has already told the user, so only other failures beep; both
    // cases cancel the session.
    if (enoughMemory)
        failed("cut(_:)", __LINE__, "cut failed");
    controller_.cancelSession(*document, session);
}

void ClipboardCommands::paste(bool keepOriginalStyle)
{
    auto document = controller_.lockDocument();
    if (!document)
        return;
    const char* function = keepOriginalStyle ? "paste(_:)" : "pasteAsPlainText(_:)";
    // This check runs before any session opens, so an unpasteable pasteboard leaves no session
    // behind.
    if (!DocumentClipboard(*document).canPaste()) {
        failed(function, __LINE__,
               keepOriginalStyle ? "can't paste from pboard" : "can't paste and match style from pboard");
        return;
    }
    // The location is taken before the session and the work: the pointer if it is visible, else
    // the center of the view.
    Point location = pasteLocation();
    GraphViewController::CommandSession session =
        controller_.openSession(*document, keepOriginalStyle ? "Paste" : "Paste and Match Style");
    DocumentClipboard clipboard(*document);
    bool pasted = false;
    const bool enoughMemory = OutOfMemory::guard(UserReason::noMemoryToPaste, [&] {
        pasted = clipboard.pasteFromPasteBoard(location, keepOriginalStyle).has_value();
        if (pasted) {
            // Layout runs inside the same guard, so memory running out during layout also cancels
            // the whole paste.
            DocumentLayout(*document).autoLayoutGraph(false);
            DocumentLayout(*document).resolveCollisions();
        }
    });
    if (!enoughMemory) {
        controller_.cancelSession(*document, session);
        return;
    }
    // This is asked before the failure branch, so a refused picture is reported whether or not the
    // paste went through.
    const bool told = tellPicturesNotShown(clipboard);
    if (!pasted) {
        // A picture refused says why, with no beep besides.
        if (told)
            debugLog(__FILE__, function, __LINE__, "paste failed");
        else
            failed(function, __LINE__, "paste failed");
        controller_.cancelSession(*document, session);
        return;
    }
    controller_.commitSession(*document);
}

// Told once the paste is over, over the canvas's window.
bool ClipboardCommands::tellPicturesNotShown(const DocumentClipboard& clipboard)
{
    GraphView* view = controller_.graphView();
    // With nothing to tell, or no view to show it over, this returns false and the failing caller
    // beeps instead.
    if (!view || (clipboard.pictureRefusal().empty() && clipboard.picturesNotShown().empty()))
        return false;
    const QString refusal = QString::fromStdString(clipboard.pictureRefusal());
    const QString notShown = QString::fromStdString(clipboard.picturesNotShown());
    // The QPointer empties if the window is destroyed before the posted block runs, which then
    // does nothing.
    RunLoop::post([window = QPointer<QWidget>(view->window()), refusal, notShown] {
        if (!window)
            return;
        // A refusal takes precedence; when there is one, the not-shown list is neither logged nor
        // shown.
        if (!refusal.isEmpty())
            ImageWell::showRefused(window, QString(), refusal);
        else {
            VQ_LOG("paste(_:)", notShown.toStdString());
            Report{.objectName = QStringLiteral("picturesNotShownMessage"),
                   .messageText = QObject::tr("Some pasted pictures are not shown."),
                   .informativeText = notShown}
                .showOver(window);
        }
    });
    return true;
}

void ClipboardCommands::copyNodeStyle()
{
    auto document = controller_.lockDocument();
    // Style and shape come from the first selected node only.
    auto selection = controller_.projectSelection();
    if (!document || selection.empty())
        return;
    if (!DocumentClipboard(*document).copyNodeStyleToPasteBoard(selection.front().style, selection.front().shape))
        failed("copyNodeStyle(_:)", __LINE__, "copy node style failed");
}

// Every selected node takes the pasted style and shape but keeps its own font.
void ClipboardCommands::pasteNodeStyle()
{
    auto document = controller_.lockDocument();
    if (!document)
        return;
    auto style = DocumentClipboard(*document).getNodeStyleFromPasteBoard();
    auto shape = DocumentClipboard(*document).getNodeShapeFromPasteBoard();
    // Both entries are needed; if either is missing or unreadable, the command only beeps, before
    // any session opens.
    if (!style || !shape) {
        Beep::beep();
        return;
    }
    controller_.openSession(*document, "Paste Node Style");
    auto nodes = controller_.projectSelection();
    for (Node& node : nodes) {
        Font font = node.style.font;
        node.style = *style;
        node.style.font = font;
        node.shape = *shape;
    }
    // Listeners are not told here (notify is false); layout and the session commit follow.
    document->updateNodes(std::move(nodes), NodeUpdateOperation::style, false);
    DocumentLayout(*document).autolayoutSelectedNodes(false);
    DocumentLayout(*document).resolveCollisions();
    controller_.commitSession(*document);
}

Point ClipboardCommands::pasteLocation() const
{
    // Without a view the paste goes to the default point.
    if (!controller_.graphView())
        return {};
    Rect visible = controller_.graphView()->visibleRect();
    // Uses the pointer when it lies inside the visible area, and the area's center otherwise.
    if (visible.contains(controller_.graphView()->pointerLocation()))
        return controller_.graphView()->pointerLocation();
    return visible.center();
}

} // namespace velquine
