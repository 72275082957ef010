/*
 * A Qt pane that shows and edits the document project's title, author and notes. Title and author
 * are stored on editingFinished through storeField, one editing session each. The notes go through
 * notesSession_: the view's begin, change, end and cancel callbacks set isEditing_, feed each
 * change to the document, then commit or abandon the session. sync pulls the stored values back
 * into the widgets when the pane is shown and after document events. Texts too long to show whole
 * appear cut and read only, and are never written back.
 */
#include "inspector/DocumentContentInspector.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "document/VQDocument.h"
#include "inspector/InspectorLayout.h"
#include "kit/EditingTextView.h"
#include "platform/ShownText.h"

namespace velquine {

DocumentContentInspector::DocumentContentInspector(QWidget* parent) : InspectorController(parent)
{
    setObjectName(QStringLiteral("DocumentContentInspector"));
    containerView_ = InspectorLayout::makeContainer(this);
    auto* layout = static_cast<QVBoxLayout*>(containerView_->layout());

    titleField_ = new QLineEdit(containerView_);
    titleField_->setObjectName(QStringLiteral("titleField"));
    authorField_ = new QLineEdit(containerView_);
    authorField_->setObjectName(QStringLiteral("authorField"));
    authorField_->setPlaceholderText(tr("Author"));
    noteView_ = new EditingTextView(containerView_);
    noteView_->setObjectName(QStringLiteral("noteView"));
    noteView_->setFont(InspectorLayout::textFont());

    InspectorLayout::addSection(layout, tr("Title"), titleField_);
    InspectorLayout::addSection(layout, tr("Author"), authorField_);
    InspectorLayout::addSection(layout, tr("Notes"), noteView_, 1);

    connect(titleField_, &QLineEdit::editingFinished, this, &DocumentContentInspector::changeTitle);
    connect(authorField_, &QLineEdit::editingFinished, this, &DocumentContentInspector::changeAuthor);
    // The four callbacks are the note view's begin, change, end and cancel events, in that order.
    InspectorLayout::connectEditing(
        noteView_, this, [this] { textDidBeginEditing(); }, [this] { textDidChange(); },
        [this] { textDidEndEditing(); }, [this] { cancelOperation(); });
    setFocusPolicy(Qt::StrongFocus);
    resize(260, 420);
}

void DocumentContentInspector::viewDidLoad()
{
    sync();
}

void DocumentContentInspector::inspectorDidShow()
{
    // sync runs only when startFollowingDocument returns true.
    if (startFollowingDocument(this))
        sync();
}

void DocumentContentInspector::inspectorDidHide()
{
    stopFollowingDocument();
}

// The author is shown only when a document exists. syncTitle and syncNotes each fetch the document
// again, and syncTitle logs when there is none.
void DocumentContentInspector::sync()
{
    if (const auto doc = document())
        showField(authorField_, doc->project().author);
    syncTitle();
    syncNotes();
}

// The placeholder changes only while the title is empty. completeBaseName drops only the last
// suffix, so "/x/Plan.v2.vq" shows "Plan.v2"; with no file URL it is empty.
void DocumentContentInspector::syncTitle()
{
    const auto doc = documentOrLog("syncTitle()");
    if (!doc)
        return;
    showField(titleField_, doc->project().title);
    if (!titleField_->text().isEmpty())
        return;
    const QString fileName = doc->fileURL() ? QString::fromStdString(*doc->fileURL()) : QString();
    titleField_->setPlaceholderText(fileName.isEmpty() ? QString() : QFileInfo(fileName).completeBaseName());
}

void DocumentContentInspector::syncNotes()
{
    const auto doc = document();
    // While the notes are being typed, a sync never replaces the text in the view.
    if (isEditing_ || !doc)
        return;
    // Notes too long to show whole are shown cut, and read only: the view's text never becomes the notes then.
    noteView_->setReadOnly(!noteView_->showKeptText(ShownText(doc->project().notes, ShownText::Kind::note)));
}

void DocumentContentInspector::changeTitle()
{
    storeField(titleField_, "changeTitle(_:)", &VQProject::title, "Change Document Title", &VQDocument::setProjectTitle);
}

void DocumentContentInspector::changeAuthor()
{
    storeField(authorField_, "changeAuthor(_:)", &VQProject::author, "Change Document Author",
               &VQDocument::setProjectAuthor);
}

void DocumentContentInspector::showField(QLineEdit* field, const std::string& stored)
{
    // A text longer than the window shows is shown cut and read only, and never stored back (storeField).
    const ShownText shown(stored, ShownText::Kind::title);
    field->setText(shown.qstring());
    field->setReadOnly(!shown.isWhole());
    // %L1 writes the count with the locale's digit grouping.
    field->setToolTip(shown.isWhole() ? QString()
                                      : tr("This text is too long to edit. The map keeps it whole; this shows its "
                                           "first %L1 characters.").arg(shown.charactersWhenCut()));
}

// The member pointers pick the project field and its setter, such as &VQProject::title with
// &VQDocument::setProjectTitle. function only names the caller in the log when there is no
// document.
void DocumentContentInspector::storeField(QLineEdit* field, std::string_view function, std::string VQProject::*stored,
                                          const char* label, void (VQDocument::*store)(const std::string&))
{
    const auto doc = documentOrLog(function);
    if (!doc)
        return;
    const std::string text = field->text().toStdString();
    if (text == doc->project().*stored || !ShownText::showsWhole(doc->project().*stored, ShownText::Kind::title))
        return;
    doc->beginEditingSession(label);
    ((*doc).*store)(text);
    // The session is committed only if it is still open once the setter returns.
    if (doc->isInEditingSession())
        doc->commitEditingSession();
}

void DocumentContentInspector::textDidBeginEditing()
{
    isEditing_ = true;
}

void DocumentContentInspector::textDidChange()
{
    const auto doc = documentOrLog("textDidChange(_:)");
    if (!doc)
        return;
    // Notes shown cut are never sent back, so the whole stored notes stay as they are.
    if (!ShownText::showsWhole(doc->project().notes, ShownText::Kind::note))
        return;
    notesSession_.willChange(*doc, "Change Document Notes");
    doc->updateProjectNotes(noteView_->toPlainText().toStdString());
}

void DocumentContentInspector::textDidEndEditing()
{
    // This guard means an end after a cancel, or a second end, commits nothing. After the commit,
    // the view's own undo steps are cleared.
    if (!isEditing_)
        return;
    isEditing_ = false;
    const auto doc = documentOrLog("textDidEndEditing(_:)");
    if (!doc)
        return;
    notesSession_.commit(*doc);
    noteView_->removeAllUndoActions();
}

void DocumentContentInspector::cancelOperation()
{
    if (!isEditing_)
        return;
    isEditing_ = false;
    const auto doc = documentOrLog("cancelOperation(_:)");
    if (!doc)
        return;
    // The session is abandoned, the focus goes to the graph view, and the view's undo steps are
    // dropped.
    notesSession_.cancel(*doc);
    doc->focusGraphView();
    noteView_->removeAllUndoActions();
}

} // namespace velquine
