/*
 * Runs alerts as modal message boxes that block their caller, and posts reports that delete
 * themselves. runModalSheetForWindow adds each title as a button and opens the box without
 * blocking. It then waits in a local event loop until the box finishes, and that loop's exit code
 * becomes the answer. Report::make builds a report, which showOver leaves up and runOver waits on.
 */
#include "kit/Alert.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "kit/PlainText.h"
#include "kit/WindowActions.h"

namespace velquine {

int Alert::runModalSheetForWindow(QWidget* window)
{
    if (!window)
        window = QApplication::activeWindow();
    QMessageBox box(window);
    // Window-modal over a window. With no window and no active window, it blocks the whole
    // application instead.
    box.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    setPlainTexts(box, messageText, informativeText);
    if (!windowTitle.isEmpty())
        box.setWindowTitle(windowTitle);
    if (showsSuppressionButton)
        box.setCheckBox(new QCheckBox(QObject::tr("Do not show this message again")));
    const QStringList titles = buttons_.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons_;
    QEventLoop loop;
    std::vector<QAbstractButton*> buttons;
    QAbstractButton* escape = nullptr;
    for (int i = 0; i < titles.size(); ++i) {
        // Every button is added with one role, so the box gives none of them a meaning of its own.
        // Its answer comes only from its place in the list.
        QPushButton* button = box.addButton(titles[i], QMessageBox::ActionRole);
        buttons.push_back(button);
        if (titles[i] == QLatin1String("Cancel"))
            escape = button;
    }
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    // A message box sizes itself to its shortest wrapping; give it a readable width so a long path in the
    // detail wraps at the window's edge rather than at every slash.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    box.setEscapeButton(escape ? escape : buttons.back());
    // Every way of closing the sheet ends here: a clicked button, or Escape, which clicks the escape button.
    QObject::connect(&box, &QDialog::finished, &loop, [&] {
        // Maps the button to 1000 plus its index. For three buttons, clicking the second gives
        // 1001. A button not in the list counts as the last one.
        QAbstractButton* clicked = box.clickedButton() ? box.clickedButton() : box.escapeButton();
        const auto it = std::find(buttons.begin(), buttons.end(), clicked);
        loop.exit(firstButtonReturn + int(it == buttons.end() ? buttons.size() - 1 : it - buttons.begin()));
    });
    box_ = &box;
    box.open();
    // Blocks here until finished exits the loop. box_ points at the box only while it runs.
    const int code = loop.exec();
    box_ = nullptr;
    // Read before the box goes out of scope, since the check box dies with it.
    suppressionChecked_ = box.checkBox() && box.checkBox()->isChecked();
    box.hide();
    return code;
}

QMessageBox* Report::make(QWidget* window) const
{
    auto* box = new QMessageBox(icon, windowTitle.isEmpty() ? QObject::tr("Velquine") : windowTitle, QString(),
                                QMessageBox::Ok, window);
    box->setObjectName(objectName);
    setPlainTexts(*box, messageText, informativeText);
    // Each report is made on the heap and frees itself once closed, whether shown or run.
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (window)
        box->setWindowModality(Qt::WindowModal);
    return box;
}

void Report::showOver(QWidget* window) const
{
    QMessageBox* box = make(window);
    takeQuitKeys(box);
    box->show();
}

// exec blocks until the OK button is pressed. The box then closes and deletes itself.
void Report::runOver(QWidget* window) const { make(window)->exec(); }

} // namespace velquine
