#include "kit/EditingTextView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

#include "platform/ShownText.h"

namespace velquine {

EditingTextView::EditingTextView(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, &EditingTextView::contentsDidChange);
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!settingKeptText_)
            shownKeptText_.reset();
    });
}

void EditingTextView::removeAllUndoActions()
{
    document()->clearUndoRedoStacks();
}

bool EditingTextView::showKeptText(std::string_view text)
{
    const bool whole = isShownWhole(text, shownNoteLimit);
    const QString shown = QString::fromStdString(shownText(text, shownNoteLimit));
    setToolTip(whole ? QString()
                     : tr("This note is too long to edit. The map keeps it whole; this shows its first %L1 characters.")
                           .arg(shownNoteLimit - 1));
    // The text given last, or the user's own typing echoed back. (The document's text may differ from the text
    // given in its line breaks and non-breaking spaces.)
    if (shownKeptText_ != shown && toPlainText() == shown)
        shownKeptText_ = shown;
    if (shownKeptText_ == shown)
        return whole;
    settingKeptText_ = true;
    setPlainText(shown);
    settingKeptText_ = false;
    shownKeptText_ = shown;
    return whole;
}

void EditingTextView::contentsDidChange()
{
    if (userEdits_ == 0)
        return;
    if (!editing_) {
        editing_ = true;
        emit textDidBeginEditing();
    }
    emit textDidChange();
}

void EditingTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        editing_ = false;
        emit cancelOperation();
        event->accept();
        return;
    }
    performUserEdit([&] { QTextEdit::keyPressEvent(event); });
}

void EditingTextView::inputMethodEvent(QInputMethodEvent* event)
{
    performUserEdit([&] { QTextEdit::inputMethodEvent(event); });
}

// The text alone of what is pasted or dropped: without rich text QTextEdit leaves HTML out, but still reads what
// offers Markdown first as markup, and would lay out the pictures it names.
bool EditingTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void EditingTextView::insertFromMimeData(const QMimeData* source)
{
    if (!canInsertFromMimeData(source))
        return;
    performUserEdit([&] { insertPlainText(source->text()); });
    ensureCursorVisible();
}

void EditingTextView::dropEvent(QDropEvent* event)
{
    performUserEdit([&] { QTextEdit::dropEvent(event); });
}

// The view's own context menu edits through QTextEdit's slots: those are the user's changes too.
void EditingTextView::contextMenuEvent(QContextMenuEvent* event)
{
    performUserEdit([&] { QTextEdit::contextMenuEvent(event); });
}

void EditingTextView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (!editing_ || reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    editing_ = false;
    emit textDidEndEditing();
}

} // namespace velquine
