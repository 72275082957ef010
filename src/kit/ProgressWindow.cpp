#include "kit/ProgressWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "kit/PlainText.h"

namespace velquine {

namespace {

ProgressWindow* installed = nullptr;

// Escape typed in any window of the program (the progress window never takes the keyboard) presses Cancel:
// filtered ahead of the wait's own filter, which drops every other window's input and acts on the keys that quit
// and close a window itself. The shortcut check before the key press is answered as the key's own, so that no
// window's command takes the key; the press then acts.
class EscapeCancels : public QObject {
public:
    EscapeCancels(QWidget* window, QPushButton* cancel) : QObject(window), cancel_(cancel)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        // A closed window lives on until the toolkit deletes it, which may be long after (the progress of an open
        // started with the program was seen kept for the whole session): its Cancel takes Escape only while shown.
        if (!cancel_ || !cancel_->isVisible() || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress)
            cancel_->click();
        return true;
    }

private:
    QPointer<QPushButton> cancel_;
};

} // namespace

void ProgressWindow::install()
{
    auto indicator = std::make_unique<ProgressWindow>();
    installed = indicator.get();
    LongWork::setProgressIndicator(std::move(indicator));
}

QWidget* ProgressWindow::shownWindow()
{
    return installed && installed->window_ && installed->window_->isVisible() ? installed->window_.data() : nullptr;
}

void ProgressWindow::show(const std::string& what)
{
    show(what, LongWork::Offer{});
}

void ProgressWindow::show(const std::string& what, const LongWork::Offer& offer)
{
    hide();
    QWidget* over = QApplication::activeWindow();
    auto* window = new QWidget(over, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setObjectName(QStringLiteral("ProgressWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QApplication::applicationDisplayName());
    // It takes no typed keys: the keyboard stays where it was, and Cancel is pressed by a click or by Escape.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(window);
    // It names maps and files.
    QLabel* label = plainLabel(QString::fromStdString(what), window);
    label->setObjectName(QStringLiteral("ProgressText"));
    auto* bar = new QProgressBar(window);
    bar->setRange(0, 0); // no end known: the bar moves to and fro
    bar->setTextVisible(false);
    bar->setMinimumWidth(320);
    layout->addWidget(label);
    layout->addWidget(bar);
    if (offer.cancel) {
        auto* cancel = new QPushButton(QObject::tr("Cancel"), window);
        cancel->setObjectName(QStringLiteral("ProgressCancel"));
        cancel->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(cancel, 0, Qt::AlignRight);
        // Pressed once: the work stops as soon as it can.
        QObject::connect(cancel, &QPushButton::clicked, window, [cancel, function = offer.cancel] {
            if (!cancel->isEnabled())
                return;
            cancel->setEnabled(false);
            function();
        });
    }
    if (offer.cancel)
        new EscapeCancels(window, window->findChild<QPushButton*>(QStringLiteral("ProgressCancel")));
    window->adjustSize();
    if (over)
        window->move(over->geometry().center() - window->rect().center());
    window->show();
    window_ = window;
}

bool ProgressWindow::takesInput(const QObject* target) const
{
    if (!window_ || !target)
        return false;
    // The window's input reaches its platform window first, then the widget it is meant for.
    if (target == window_->windowHandle())
        return true;
    for (const QObject* object = target; object; object = object->parent())
        if (object == window_)
            return true;
    return false;
}

void ProgressWindow::hide()
{
    if (window_)
        window_->close();
    window_ = nullptr;
}

} // namespace velquine
