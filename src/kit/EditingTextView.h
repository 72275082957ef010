#pragma once

// A text view that reports editing the way a pane that writes the model as the user types needs it:
//   textDidBeginEditing  before the first change the user makes (never for text set by code, never on
//                        mere focus);
//   textDidChange        after every change the user makes (typing, input methods, paste, drop, cut, delete,
//                        undo and redo), and never for text set by code;
//   textDidEndEditing    when the view loses the focus after editing began, except to a popup (a menu, a
//                        completer) or because its window lost activation;
//   cancelOperation      when Escape is pressed; editing ends without textDidEndEditing.
// Its own undo stack (QTextDocument's) holds the typing; removeAllUndoActions() empties it. It takes plain text
// alone, typed, pasted or dropped. However its text comes, it is laid out in time that grows with its length: a
// run of text with no place a line may break, longer than longestRunWrappedAtWords, makes the view wrap its lines
// anywhere, not at word boundaries (ShownText.h).

#include <QTextEdit>

#include <optional>

#include "platform/ShownText.h"

namespace velquine {

class EditingTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit EditingTextView(QWidget* parent = nullptr);

    bool isEditing() const { return editing_; }
    // Runs edit as a change made by the user (the window's editing commands go through it).
    template <typename Edit>
    void performUserEdit(Edit&& edit)
    {
        ++userEdits_;
        edit();
        --userEdits_;
    }
    void removeAllUndoActions();
    // Shows what is shown of a text the map keeps, set by code, with a tool tip that says so when it is cut (the
    // view's only tool tip). Text the view shows already stays as it is, with its cursor and undo steps, and is not
    // laid out again. Returns whether the text is shown whole: a view showing it cut must be read only, so that its
    // text never becomes the kept one.
    bool showKeptText(const ShownText& shown);

signals:
    void textDidBeginEditing();
    void textDidChange();
    void textDidEndEditing();
    void cancelOperation();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void contentsDidChange();
    static QTextOption::WrapMode wrapFor(QStringView text);
    void wrapForChange(int position, int removed, int added);
    void wrapLines(QTextOption::WrapMode mode);

    int userEdits_ = 0;
    bool editing_ = false;
    // The text showKeptText gave the view, while the view still shows it.
    std::optional<QString> shownKeptText_;
    bool settingKeptText_ = false;
};

} // namespace velquine
