/*
 * Routes every one-file request through a single replaceable handler, which by default runs a
 * modal FilePanel. chooseImage wraps chooseFile with the image filter and the remembered pictures
 * folder. The handler is a function-local static, created on first use and swapped in place by
 * setHandler.
 */
#include "kit/OpenPanel.h"

#include <QImageReader>
#include <QStringList>

#include "kit/FileDialogFolders.h"
#include "kit/FilePanel.h"

namespace velquine {

namespace {

std::optional<QString> runDialog(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    FilePanel panel(parent, title, folder, filter, FilePanel::AcceptOpen);
    // A cancelled dialog and an accepted one with nothing selected both give nothing. Otherwise
    // only the first selected path is returned.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().front();
}

OpenPanel::Handler& handler()
{
    static OpenPanel::Handler current = runDialog;
    return current;
}

} // namespace

std::optional<QString> OpenPanel::chooseFile(QWidget* parent, const QString& title, const QString& filter,
                                             const QString& folder)
{
    return handler()(parent, title, filter, folder);
}

std::optional<QString> OpenPanel::chooseImage(QWidget* parent, const QString& title)
{
    using Kind = FileDialogFolders::Kind;
    std::optional<QString> path = chooseFile(parent, title, imageFilter(), FileDialogFolders::startFolder({}, Kind::pictures));
    if (path)
        FileDialogFolders::noteChosenFile(*path, Kind::pictures);
    return path;
}

OpenPanel::Handler OpenPanel::setHandler(Handler replacement)
{
    Handler previous = std::move(handler());
    // An empty replacement falls back to runDialog, so chooseFile always has a callable to invoke.
    handler() = replacement ? std::move(replacement) : Handler(runDialog);
    return previous;
}

QString OpenPanel::imageFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QObject::tr("Images (%1);;All files (*)").arg(patterns.join(u' '));
}

} // namespace velquine
