#pragma once

// A bar across the top of a window's content that tells the user something nobody asked for at that moment
// (what work done beside the window came to), in place of a dialog: a warning icon, the text wrapped to the
// bar's width, and a button that closes it. It never takes the keyboard focus, neither when it shows nor when it
// is clicked, so the keys typed while it comes go on to what has them, and the window stays as it was.
//
// Hidden until a message is shown; a message shown while one is up takes its place. A message may name what it
// is about (its subject): once that no longer holds, whoever showed it withdraws it, or puts what now holds in its
// place, so that the bar never tells what has ceased to be so. Light and dark appearance follow the palette: a
// warning tint over the window's colour, with a line of the warning colour below.

#include <QWidget>

class QLabel;
class QToolButton;

namespace velquine {

class MessageBar : public QWidget {
    Q_OBJECT
public:
    explicit MessageBar(QWidget* parent = nullptr);

    // Shows the bar with the heading in bold above the detail (either may be empty), about the subject given
    // (none when empty).
    void showMessage(const QString& heading, const QString& detail, const QString& subject = QString());
    // What the message shown (or withdrawn, below) is about; empty once the user closed it or one about nothing
    // in particular took its place.
    QString subject() const { return subject_; }
    // The message about the subject, if it is the bar's, no longer holds: the bar hides, and keeps the subject, so
    // that what holds of it again (revise) shows again, as long as the user did not close it.
    void withdraw(const QString& subject);
    // What holds now of the subject of the bar's message (shown or withdrawn): shown in its place; the bar is left
    // alone when its message is about something else.
    void revise(const QString& subject, const QString& heading, const QString& detail);
    // The text shown, heading and detail on lines of their own.
    QString text() const;
    QToolButton* closeButton() const { return closeButton_; }

signals:
    // The user closed the bar.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateIcon();

    QLabel* icon_;
    QLabel* label_;
    QToolButton* closeButton_;
    QString plainText_;
    QString subject_;
};

} // namespace velquine
