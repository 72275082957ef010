#include "editor/NoteViewController.h"

#include <QVBoxLayout>

#include "document/DocumentListenerRelay.h"
#include "document/VQDocument.h"
#include "kit/EditingTextView.h"
#include "platform/Font.h"

namespace velquine {

NoteViewController::NoteViewController(const std::shared_ptr<VQDocument>& document, QWidget* parent)
    : QWidget(parent), document_(document), noteView_(new EditingTextView(this)),
      relay_(std::make_shared<DocumentListenerRelay>(this))
{
    setObjectName(QStringLiteral("NoteViewController"));
    noteView_->setObjectName(QStringLiteral("noteView"));
    noteView_->setAcceptRichText(false);
    noteView_->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(noteView_);
    setMinimumHeight(120);
    // Kept by the view's document through every text it is given; laying out a long note again costs.
    noteView_->document()->setDefaultFont(Font::systemFont(noteFontSize).toQFont());

    connect(noteView_, &EditingTextView::textDidBeginEditing, this, [this] { isEditing_ = true; });
    connect(noteView_, &EditingTextView::textDidChange, this, &NoteViewController::textDidChange);
    connect(noteView_, &EditingTextView::textDidEndEditing, this, &NoteViewController::textDidEndEditing);
    connect(noteView_, &EditingTextView::cancelOperation, this, &NoteViewController::cancelOperation);

    auto reload = [this] { reloadNote(); };
    relay_->onReplaceProject = reload;
    relay_->onCancelSession = reload;
    relay_->onCommitSession = reload;
    relay_->onProjectInfo = reload;
    relay_->onSelection = reload;
    relay_->onUpdateNodes = [this](const std::vector<Node>&, NodeUpdateOperation operation) {
        if (operation == NodeUpdateOperation::note)
            reloadNote();
    };
    if (document)
        document->registerEventListener(relay_);
    reloadNote();
}

NoteViewController::~NoteViewController() = default;

NoteViewController::SelectionMode NoteViewController::selectionMode() const
{
    auto document = document_.lock();
    if (!document)
        return {};
    const std::vector<Node> nodes = document->project().graph.nodes(document->project().selectedNodeUIDs);
    if (nodes.empty())
        return {};
    if (nodes.size() == 1)
        return {SelectionKind::node, nodes.front()};
    return {SelectionKind::multinodes, std::nullopt};
}

bool NoteViewController::setTextKeepingTyping(const ShownText& note)
{
    // The format of what is typed, which a text given to the view takes too.
    noteView_->setCurrentFont(Font::systemFont(noteFontSize).toQFont());
    noteView_->setTextColor(palette().color(QPalette::Text));
    const bool whole = noteView_->showKeptText(note);
    // Text shown from the model is not the user's typing.
    noteView_->document()->clearUndoRedoStacks();
    return whole;
}

std::string_view NoteViewController::keptNote(const SelectionMode& mode) const
{
    if (mode.kind == SelectionKind::node)
        return mode.node->note.str();
    const auto document = document_.lock();
    if (document && mode.kind == SelectionKind::document)
        return document->project().notes;
    return {};
}

void NoteViewController::setEditableLook(bool editable)
{
    noteView_->setReadOnly(!editable);
    // The dimmed look of a pane that cannot be edited, following the window's appearance.
    noteView_->viewport()->setBackgroundRole(editable ? QPalette::Base : QPalette::Window);
}

// Every change of the document comes here: the view is given the note only when it shows another text, so that
// a note, which may be long, is laid out when it changes, not at every edit of the map.
void NoteViewController::reloadNote()
{
    const SelectionMode mode = selectionMode();
    bool editable = mode.kind != SelectionKind::multinodes;
    if (!isEditing_) {
        const bool whole = setTextKeepingTyping(ShownText(keptNote(mode), ShownText::Kind::note));
        editable = editable && whole;
    }
    setEditableLook(editable);
}

void NoteViewController::textDidChange()
{
    auto document = document_.lock();
    if (!isEditing_ || !document)
        return;
    const SelectionMode mode = selectionMode();
    // A note shown cut (read only) is never replaced by what the pane shows.
    if (!ShownText::showsWhole(keptNote(mode), ShownText::Kind::note))
        return;
    const std::string text = noteView_->toPlainText().toStdString();
    if (mode.kind == SelectionKind::node) {
        if (!document->isInEditingSession())
            document->beginEditingSession("Change Node Note");
        Node node = *mode.node;
        node.note = text;
        document->updateNodes({node}, NodeUpdateOperation::note, true);
    } else if (mode.kind == SelectionKind::document) {
        if (!document->isInEditingSession())
            document->beginEditingSession("Change Document Notes");
        document->updateProjectNotes(text);
    }
}

void NoteViewController::textDidEndEditing()
{
    if (!isEditing_)
        return;
    isEditing_ = false;
    if (auto document = document_.lock()) {
        if (document->isInEditingSession())
            document->commitEditingSession();
        noteView_->removeAllUndoActions();
    }
}

void NoteViewController::cancelOperation()
{
    if (!isEditing_)
        return;
    isEditing_ = false;
    if (auto document = document_.lock()) {
        if (document->isInEditingSession())
            document->cancelEditingSession();
        document->focusGraphView();
    }
    noteView_->removeAllUndoActions();
}

} // namespace velquine
