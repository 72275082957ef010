/*
 * Holds the parts every export module shares. ExportSavePanel is a save dialog filtered to a
 * format's extensions, and it adds the first allowed extension to a name that carries none of the
 * allowed or kept ones. The base module widget loads its view lazily, asks where to save, wraps
 * writing in long work and, by default, refuses clipboard export. askForSaveURL starts the panel
 * beside the document's file and sets heldKeys_ when the user accepts, and
 * ExportWindowController::performExport collects that hold through takeHeldKeys.
 */
#include "exportui/ExportWindowModuleViewController.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "document/VQDocument.h"
#include "kit/FileDialogFolders.h"
#include "kit/HeldKeys.h"
#include "kit/PlainText.h"
#include "platform/Log.h"
#include "platform/LongWork.h"

namespace velquine {

ExportSavePanel::ExportSavePanel(QWidget* parent, const QString& formatName, std::vector<std::string> allowedFileTypes,
                                 std::vector<std::string> keptFileTypes)
    : FilePanel(parent, QString(), QString(), QString(), FilePanel::AcceptSave),
      allowedFileTypes_(std::move(allowedFileTypes)), keptFileTypes_(std::move(keptFileTypes))
{
    // The panel blocks every window of the application, not just the export dialog.
    setWindowModality(Qt::ApplicationModal);
    QStringList patterns;
    for (const std::string& type : allowedFileTypes_)
        patterns << QStringLiteral("*.") + QString::fromStdString(type);
    // For example, format "YAML" with types {"yaml", "yml"} gives the filter "YAML (*.yaml
    // *.yml)".
    setNameFilter(QStringLiteral("%1 (%2)").arg(formatName, patterns.join(QLatin1Char(' '))));
    // With no allowed types, no default suffix is set.
    if (!allowedFileTypes_.empty())
        setDefaultSuffix(QString::fromStdString(allowedFileTypes_.front()));
}

QString ExportSavePanel::withAllowedExtension(const QString& path, const std::vector<std::string>& allowedFileTypes,
                                              const std::vector<std::string>& keptFileTypes)
{
    // With no allowed types, every path is returned unchanged.
    if (allowedFileTypes.empty())
        return path;
    const QString suffix = QFileInfo(path).suffix();
    // The suffix is compared case-insensitively against both lists; with allowed {"txt"} and kept
    // {"text"}, "a.TXT" and "a.text" stay, while "a.md" becomes "a.md.txt".
    for (const auto* types : {&allowedFileTypes, &keptFileTypes})
        for (const std::string& type : *types)
            if (suffix.compare(QString::fromStdString(type), Qt::CaseInsensitive) == 0)
                return path;
    return path + QLatin1Char('.') + QString::fromStdString(allowedFileTypes.front());
}

QString ExportSavePanel::fileToWrite(const QString& accepted) const
{
    return withAllowedExtension(accepted, allowedFileTypes_, keptFileTypes_);
}

ExportWindowModuleViewController::ExportWindowModuleViewController(QWidget* parent)
    : QWidget(parent)
{
}

void ExportWindowModuleViewController::loadViewIfNeeded()
{
    // viewDidLoad runs only once per module, however often the module is shown.
    if (viewLoaded_)
        return;
    viewLoaded_ = true;
    viewDidLoad();
}

std::string ExportWindowModuleViewController::exportingText(const std::string& url)
{
    // Only the file name appears in the text, so "/x/Map.txt" gives "Exporting “Map.txt”…".
    return tr("Exporting \u201c%1\u201d\u2026").arg(QFileInfo(QString::fromStdString(url)).fileName()).toStdString();
}

void ExportWindowModuleViewController::exportWaiting(const std::string& url, std::function<void()> write)
{
    LongWork::wait(exportingText(url), std::move(write));
}

std::optional<std::string> ExportWindowModuleViewController::askForSaveURL(const std::vector<std::string>& allowedFileTypes,
                                                                          const std::vector<std::string>& keptFileTypes)
{
    // The keys typed once the panel is answered, while the export runs, are held from then on for the map's window
    // (takeHeldKeys: ExportWindowController::performExport ends the hold). The X server sends those typed before
    // the panel went to the panel's window: it stays (hidden) until they are given, else the toolkit drops them.
    auto* made = new ExportSavePanel(window(), QString::fromStdString(moduleTitle()), allowedFileTypes, keptFileTypes);
    // The QPointer becomes null if the panel is deleted during exec, and every later use checks
    // it.
    const QPointer<ExportSavePanel> kept(made);
    ExportSavePanel& panel = *made;
    connect(&panel, &QDialog::accepted, this, [this] { heldKeys_.emplace(); });
    panel.setWindowTitle(tr("Export"));
    const std::shared_ptr<VQDocument> doc = document();
    // A start name and folder come only from a document that has a file URL.
    const std::optional<QFileInfo> file =
        doc && doc->fileURL() ? std::optional(QFileInfo(QString::fromStdString(*doc->fileURL()))) : std::nullopt;
    // Beside the map, else where the last file went.
    panel.setDirectory(FileDialogFolders::startFolder(file ? file->absolutePath() : QString()));
    if (file) {
        const QString name = file->fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The last extension is dropped, so "Plan.v2.txt" preselects "Plan.v2", while a name with
        // only a leading dot, such as ".map", stays whole.
        panel.selectFile(dot > 0 ? name.left(dot) : name);
    }
    // A choice counts only when the panel was accepted, still exists and holds a nonempty path.
    const bool chosen = panel.exec() == QDialog::Accepted && kept && !kept->chosenPath().isEmpty();
    const QString path = kept ? kept->chosenPath() : QString();
    if (kept)
        HeldKeys::keepWhileHolding(kept);
    if (!chosen)
        return std::nullopt;
    // The chosen path's folder is remembered for the next panel that has no document folder.
    FileDialogFolders::noteChosenFile(path);
    // The path returned carries an allowed or kept extension, added here when the user typed none.
    return ExportSavePanel::withAllowedExtension(path, allowedFileTypes, keptFileTypes).toStdString();
}

void ExportWindowModuleViewController::exportToPaseboard()
{
    // A module that claims clipboard support must override this; only one without that support
    // gets the refusal meant for the user below.
    if (supportsPasteboardExport())
        throw VQ_TEXT_ERROR("exportToPaseboard()", "Implement in subclass!");
    throw TextError("Export to Clipboard is not supported for this content type");
}

void ExportWindowModuleViewController::addDescription(const QString& text)
{
    // Creating the layout with this widget as its parent installs it as the widget's layout.
    auto* layout = new QVBoxLayout(this);
    QLabel* label = plainLabel(text, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    // The stretch keeps the description at the top of the module's area.
    layout->addStretch();
}

std::shared_ptr<VQDocument> ExportWindowModuleViewController::requireDocument(std::string_view file, long line,
                                                                              std::string_view function) const
{
    std::shared_ptr<VQDocument> doc = document();
    // The TextError names the calling file, function and line passed in, in place of a null
    // document.
    if (!doc)
        throw TextError(file, function, line, "no document found");
    return doc;
}

} // namespace velquine
