/*
 * Catches any exception that escapes an event's dispatch, hands it to OutOfMemory::caughtEscaped
 * and reports the event as unhandled; the constructor installs the out-of-memory report.
 */
#include "app/GuardedApplication.h"

#include <exception>

#include "kit/Alert.h"
#include "platform/OutOfMemory.h"

namespace velquine {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    OutOfMemory::setReporter(&reportOutOfMemory);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        OutOfMemory::caughtEscaped("an event handler", std::current_exception());
        return false;
    }
}

void GuardedApplication::reportOutOfMemory(const std::string& sentence)
{
    // A modal dialog comes first, so the report sits over the question the user is answering; with
    // neither, over stays null.
    QWidget* over = QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    Report{.objectName = QStringLiteral("outOfMemoryMessage"),
           .messageText = QString::fromStdString(sentence),
           .windowTitle = tr("Not Enough Memory")}
        .showOver(over);
}

} // namespace velquine
