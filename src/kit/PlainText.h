#pragma once

// Text from outside (a node's title or note, a file's name or path, the clipboard, a picture reader's words) shown
// as it is. Qt's labels, message boxes and tool tips guess a text's format: one whose first line looks like HTML
// is read as markup, the pictures it names (a data: URL, a local file, a device) are loaded and decoded on the
// main thread by whatever image plugin takes them, and its links are one click from the desktop's opener.
//
// So every label of the program is plain text, one rule of the application (installPlainLabels): ours, and
// those of Qt's own windows, which put names into their texts themselves (the print dialog's "… already
// exists", a file panel's "File not found", their tool tips), and any window added later. A label of ours that
// shows markup asks for it through the one door, showMarkup, and escapes what it takes from outside
// (QString::toHtmlEscaped), as the message bar does.
//
// The rule reaches labels alone. Two windows of Qt's show their text through a text document that reads it as
// markup when it is made, before any rule could: QWhatsThis (its showText, and the "What's This?" text a widget is
// given, which it shows on Shift+F1) and QErrorMessage. The program uses neither, and the suite's check
// (tests/support/plain_text_windows.sh) keeps them out of src/. The "What's This?" texts of Qt's own widgets are
// Qt's, holding no name.

class QLabel;
class QMessageBox;
class QString;
class QWidget;

namespace velquine {

// Makes every label made from now on (QMessageBox's and a tool tip's too) show its text as it is, unless
// showMarkup asked otherwise: before it first reads a text it would take for markup (and loads the pictures it
// names), whether it is sized, measured or painted first. Installed once, at start-up, before any window shows
// (again: nothing).
void installPlainLabels();

// The one door to markup: the label shows its text, now and later, read as markup of ours.
void showMarkup(QLabel* label);

// A label that shows its text, now and later, as it is.
QLabel* plainLabel(const QString& text, QWidget* parent);

// Gives the box its text and its informative text (none when empty), both shown as they are. The box's own text
// format reaches its main text alone; the informative text is a label of its own, made by the box when first
// given one, that would guess.
void setPlainTexts(QMessageBox& box, const QString& text, const QString& informativeText);

// A name that no reader of markup takes for markup, for a library that shows it or makes a file name of it
// where the rule above does not reach (a printer's document name: a print queue shows it, and the print dialog
// names its PDF file after it): its angle brackets become the look-alike quotation marks ‹ and ›, so that it
// holds no tag.
QString nameWithoutMarkup(const QString& name);

// A window title that shows the text as it is: Qt takes "[*]" in a title for the place of its mark of unsaved
// changes, and shows a doubled one as one.
QString plainWindowTitle(const QString& text);

// A menu item's title that shows the text as it is: Qt takes "&" in a title for the mark of its access key, and
// shows a doubled one as one; a tab, which would start the item's key hint, shows as a space.
QString plainMenuText(const QString& text);

} // namespace velquine
