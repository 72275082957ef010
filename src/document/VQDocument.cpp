// The document object: its state, editing sessions with their undo steps, and the project setters.

#include "document/VQDocument.h"

#include <QUuid>

#include <utility>

#include "layout/VQProjectEdits.h"
#include "platform/Log.h"
#include "model/project/ProjectDifference.h"

namespace velquine {

namespace {

std::string freshHandle()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace

VQDocument::VQDocument() : uniqueHandle_(freshHandle())
{
    // A new document starts typed as this class's own format, the same type that writableTypes and
    // defaultSaveType give.
    setFileType(std::string(documentType));
}

VQDocument::~VQDocument()
{
    // The destructor body runs before any member is destroyed, so the picture reading stops while
    // pictures_ and project_ still exist.
    stopWork();
}

void VQDocument::noteChange(std::string_view name)
{
    // Every call inside a session sets the flag and tells the observer again, even when the
    // session already held changes. The early return means the warning is never written there.
    if (session_.open) {
        session_.changed = true;
        uncommittedChangesChanged();
        return;
    }
    // For name "grid" the line reads "warning. grid func called while not being in an editing
    // session!". The caller goes on to make its change anyway.
    std::string message = "warning. ";
    message += name;
    message += " func called while not being in an editing session!";
    VQ_LOG(name, message);
}

// ---- Editing sessions ----

void VQDocument::beginEditingSession(const std::string& label)
{
    if (session_.open)
        return;
    session_.label = label;
    session_.open = true;
    // changed starts false, so hasUncommittedChanges stays false until the first noteChange. The
    // whole project is copied as the snapshot that commit compares against and cancel restores.
    session_.changed = false;
    session_.original = project_;
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidBeginEditingSession(); });
}

void VQDocument::commitEditingSession()
{
    if (!session_.open) {
        VQ_LOG("commitEditingSession()", "Can't commit without being in an editing session!");
        return;
    }
    // The flags are cleared before the step is registered and the events posted. A session with no
    // change still registers a step (between two equal projects) and still counts as done.
    session_.open = false;
    session_.changed = false;
    if (UndoManager* undo = undoManager()) {
        // The step keeps only what differs from the project it will run against.
        registerStep(*undo, std::make_shared<const ProjectDifference>(session_.original, project_),
                     session_.label);
        undo->setActionName(session_.label);
    }
    updateChangeCount(DocumentChange::done);
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidCommitEditingSession(); });
}

void VQDocument::cancelEditingSession()
{
    if (!session_.open)
        return;
    session_.open = false;
    project_ = session_.original;
    // Pictures are settled against the restored project. std::exchange clears changed while
    // reading its old value, so observers hear only when the session really held changes.
    pictures_.settleRestoredPictures(project_);
    if (std::exchange(session_.changed, false))
        uncommittedChangesChanged();
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidCancelEditingSession(); });
}

void VQDocument::revertJoinedSession(VQProject before)
{
    // The session flags, the undo history and the change count stay as they were; only the project
    // and its pictures change.
    project_ = std::move(before);
    pictures_.settleRestoredPictures(project_);
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidReplaceProject(); });
}

void VQDocument::registerStep(UndoManager& undo, std::shared_ptr<const ProjectDifference> step,
                              const std::string& actionName)
{
    // The step holds the difference and the document pointer, not a project copy. Running it
    // rebuilds the earlier project from whatever project_ is at that moment.
    undo.registerUndo([this, step = std::move(step), actionName] {
        // Rebuilding the earlier project gives the reverse step too, without comparing the two again.
        auto reverse = std::make_shared<ProjectDifference>();
        // earlierFrom fills reverse while it rebuilds. replaceProject then registers that reverse,
        // so an undo registers the redo step and a redo registers the next undo step.
        VQProject earlier = step->earlierFrom(project_, *reverse);
        replaceProject(std::move(earlier), std::move(reverse), actionName);
    });
}

void VQDocument::restoreProject(const VQProject& restored, const std::string& actionName)
{
    VQProject next = restored;
    // Without an undo manager no comparison is made; replaceProject then registers nothing.
    auto reverse = undoManager() ? std::make_shared<const ProjectDifference>(project_, next) : nullptr;
    replaceProject(std::move(next), std::move(reverse), actionName);
}

void VQDocument::replaceProject(VQProject&& next, std::shared_ptr<const ProjectDifference> reverse,
                                const std::string& actionName)
{
    if (UndoManager* undo = undoManager()) {
        registerStep(*undo, std::move(reverse), actionName);
        undo->setActionName(actionName);
    }
    const UndoManager* undo = undoManager();
    // The kind of change is read from the undo manager's state: undone while it undoes, redone
    // while it redoes, and done for a direct call.
    const DocumentChange change = undo && undo->isUndoing()   ? DocumentChange::undone
                                  : undo && undo->isRedoing() ? DocumentChange::redone
                                                              : DocumentChange::done;
    project_ = std::move(next);
    pictures_.settleRestoredPictures(project_);
    updateChangeCount(change);
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidReplaceProject(); });
}

void VQDocument::finishEditing()
{
    // Framework code that needs the document settled turns any open session into an undo step,
    // even an empty one.
    if (session_.open)
        commitEditingSession();
}

// ---- Project setters ----

void VQDocument::setProjectTitle(const std::string& title)
{
    noteChange("projectTitle");
    // noteChange runs before the comparison, so an unchanged title still marks the session as
    // changed; only the event is skipped.
    if (project_.title == title)
        return;
    project_.title = title;
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeProjectInfo(); });
}

void VQDocument::setProjectAuthor(const std::string& author)
{
    noteChange("projectAuthor");
    if (project_.author == author)
        return;
    project_.author = author;
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeProjectInfo(); });
}

void VQDocument::updateProjectNotes(const std::string& newNotes)
{
    noteChange("updateProjectNotes(newNotes:)");
    project_.notes = newNotes;
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeProjectInfo(); });
}

void VQDocument::applyStyleToDocument(const ProjectStyle& style, bool applyShapes, bool applyBorders,
                                      bool autosizeNodes)
{
    noteChange("applyStyleToDocument(style:applyShapes:applyBorders:autosizeNodes:)");
    applyStyle(project_, style, applyShapes, applyBorders, autosizeNodes);
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeStyle(); });
}

void VQDocument::setGrid(const Grid& grid)
{
    noteChange("grid");
    // Only type and size are copied from grid.
    project_.grid.type = grid.type;
    project_.grid.size = grid.size;
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeStyle(); });
}

void VQDocument::setBackgroundColor(const Color& color)
{
    noteChange("backgroundColor");
    // Only the current style values change; the rest of projectStyle is left alone.
    project_.projectStyle.current.backgroundColor = color;
    notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeBackgroundColor(); });
}

void VQDocument::setBaseLayoutOptions(const LayoutOptions& options)
{
    noteChange("baseLayoutOptions");
    project_.baseLayoutOptions = options;
}

void VQDocument::setProjectStyle(ProjectStyle style)
{
    noteChange("projectStyle");
    project_.projectStyle = std::move(style);
}

void VQDocument::setSelectedNodes(const std::vector<Node>& nodes)
{
    // There is no noteChange here: a selection change neither marks the session nor warns.
    project_.setSelectedNodes(nodes);
}

void VQDocument::storeNewNodes(const std::vector<Node>& nodes)
{
    // The pictures are charged before the graph is touched. When charge throws, the graph is left
    // unchanged.
    pictures_.charge(nodes);
    project_.graph.updateNodes(nodes);
}

void VQDocument::removeNodeTrees(const std::vector<Node>& nodes)
{
    // Like placeNodes and overwriteNodes below, this calls no noteChange; the caller's session has
    // to cover the change.
    project_.graph.removeNodes(nodes);
}

void VQDocument::placeNodes(const std::vector<NodePlacement>& placements)
{
    project_.graph.placeNodes(placements);
}

void VQDocument::overwriteNodes(const std::vector<Node>& nodes)
{
    project_.graph.overwriteNodes(nodes);
}

} // namespace velquine
