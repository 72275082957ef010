#include "kit/EditingTextView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace velquine {

EditingTextView::EditingTextView(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, &EditingTextView::contentsDidChange);
    // The document tells of a change before it lays the change out.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (!settingKeptText_)
            shownKeptText_.reset();
        wrapForChange(position, removed, added);
    });
}

QTextOption::WrapMode EditingTextView::wrapFor(QStringView text)
{
    return hasUnbrokenRunOver(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// Every change of the text, set by code or made by the user, passes here before it is laid out: a text with a run
// too long to wrap at word boundaries (longestRunWrappedAtWords) is wrapped anywhere instead. A text set whole is
// wrapped by what it holds; within a text, a change that makes such a run switches the view to wrapping anywhere.
void EditingTextView::wrapForChange(int position, int, int added)
{
    if (lineWrapMode() == NoWrap)
        return;
    const QTextDocument* text = document();
    const int length = text->characterCount();
    if (position == 0 && added >= length) {
        wrapLines(wrapFor(text->toRawText()));
        return;
    }
    if (added == 0 || text->defaultTextOption().wrapMode() == QTextOption::WrapAnywhere)
        return;
    // A run longer than the limit through the change reaches past the limit on one side of it at least.
    const int reach = int(longestRunWrappedAtWords) + 1;
    QTextCursor around(document());
    around.setPosition(std::max(0, position - reach));
    around.setPosition(std::min(length - 1, position + added + reach), QTextCursor::KeepAnchor);
    if (hasUnbrokenRunOver(around.selectedText()))
        wrapLines(QTextOption::WrapAnywhere);
}

void EditingTextView::wrapLines(QTextOption::WrapMode mode)
{
    // Kept by the view too, which sets the document's option again from it when its own wrapping changes.
    setWordWrapMode(mode);
    QTextOption option = document()->defaultTextOption();
    if (option.wrapMode() == mode)
        return;
    option.setWrapMode(mode);
    document()->setDefaultTextOption(option);
}

void EditingTextView::removeAllUndoActions()
{
    document()->clearUndoRedoStacks();
}

namespace {

// What a view tells of a text shown cut (none for one shown whole).
QString cutNotice(const ShownText& shown)
{
    if (shown.isWhole())
        return {};
    const QString notice = shown.kind() == ShownText::Kind::note
        ? EditingTextView::tr("This note is too long to edit. The map keeps it whole; this shows its first %L1 "
                              "characters.")
        : EditingTextView::tr("This title is too long to edit. The map keeps it whole; this shows its first %L1 "
                              "characters.");
    return notice.arg(shown.charactersWhenCut());
}

} // namespace

bool EditingTextView::showKeptText(const ShownText& kept)
{
    const bool whole = kept.isWhole();
    const QString shown = kept.qstring();
    setToolTip(cutNotice(kept));
    // The text given last, or the user's own typing echoed back. (The document's text may differ from the text
    // given in its line breaks and non-breaking spaces.)
    if (shownKeptText_ != shown && toPlainText() == shown)
        shownKeptText_ = shown;
    if (shownKeptText_ == shown)
        return whole;
    // Wrapped for the new text before it comes, so that it is laid out once.
    if (const QTextOption::WrapMode wrap = wrapFor(shown);
        lineWrapMode() != NoWrap && document()->defaultTextOption().wrapMode() != wrap) {
        clear();
        wrapLines(wrap);
    }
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
