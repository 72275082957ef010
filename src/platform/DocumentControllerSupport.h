#pragma once

// What the document controller's source files share: the texts they show of documents, and the count of the
// opens under way.

#include <QFileInfo>
#include <QObject>

#include <functional>
#include <string>
#include <utility>

#include "platform/DocumentController.h"

namespace velquine {

// The path's parts as text for the user (a byte of a name that is not UTF-8 text shows as a replacement
// character); never a way to the file.
inline QFileInfo fileInfo(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path));
}

// What the progress window says while a file is read or written.
inline std::string openingText(const std::string& name)
{
    return QObject::tr("Opening \u201c%1\u201d\u2026").arg(QString::fromStdString(name)).toStdString();
}

inline std::string savingText(const std::string& name)
{
    return QObject::tr("Saving \u201c%1\u201d\u2026").arg(QString::fromStdString(name)).toStdString();
}

inline std::string untitledName(int number)
{
    const QString untitled = QObject::tr("Untitled");
    return (number <= 1 ? untitled : untitled + QStringLiteral(" %1").arg(number)).toStdString();
}

// Counts an open under way; at the end of the last one, what waited for it runs.
class OpeningScope {
public:
    explicit OpeningScope(DocumentController& controller) : controller_(controller)
    {
        if (controller_.opening_++ == 0)
            controller_.host_.openingBegan();
    }
    ~OpeningScope()
    {
        if (--controller_.opening_ > 0)
            return;
        controller_.host_.openingEnded();
        for (std::function<void()>& action : std::exchange(controller_.afterOpening_, {}))
            action();
    }
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;

private:
    DocumentController& controller_;
};

} // namespace velquine
