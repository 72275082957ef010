/*
 * Runs the export dialog: a toolbar with one checkable action per format module, a host area
 * showing the current module, and buttons to export to a file, copy to the clipboard or cancel.
 * showModule swaps the shown module, hands it the document and stores its index in user defaults,
 * which windowDidLoad reads back when the dialog is built. performExport and copyToPasteBoard run
 * the current module's export under OutOfMemory::guard, show an alert for a thrown error and close
 * the dialog on success. showExportWindow reuses a controller already parented to the editor
 * window or makes one, then opens it window-modal.
 */
#include "exportui/ExportWindowController.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "document/VQDocument.h"
#include "exportui/ImageExporterModuleViewController.h"
#include "exportui/MarkdownExporterModuleViewController.h"
#include "exportui/OPMLExporterModuleViewController.h"
#include "exportui/PDFExporterModuleViewController.h"
#include "exportui/PlainTextExporterModuleViewController.h"
#include "exportui/RichTextExporterModuleViewController.h"
#include "exportui/YAMLExporterModuleViewController.h"
#include "kit/Alert.h"
#include "kit/HeldKeys.h"
#include "kit/WindowAppearance.h"
#include "platform/Log.h"
#include "platform/OutOfMemory.h"
#include "platform/UserDefaults.h"
#include "platform/UserReason.h"

namespace velquine {

ExportWindowController::ExportWindowController(QWidget* parent)
    : QDialog(parent)
    , plainTextModule(new PlainTextExporterModuleViewController(this))
    , richTextModule(new RichTextExporterModuleViewController(this))
    , markdownModule(new MarkdownExporterModuleViewController(this))
    , yamlModule(new YAMLExporterModuleViewController(this))
    , pdfModule(new PDFExporterModuleViewController(this))
    , imageModule(new ImageExporterModuleViewController(this))
    , opmlModule(new OPMLExporterModuleViewController(this))
    , toolbar(new QToolBar(this))
    , exportToFileButton(new QPushButton(tr("Export…"), this))
    , exportToPasteboardButton(new QPushButton(tr("Copy to Clipboard"), this))
    , cancelButton(new QPushButton(tr("Cancel"), this))
    , moduleHostView(new QWidget(this))
    , toolbarItems_(new QActionGroup(this))
{
    setObjectName(QStringLiteral("ExportWindowController"));
    setWindowTitle(tr("Export"));
    // Labels pair with modules() by index, so both lists must keep the same order: Plain Text,
    // Rich Text, Markdown, OPML, YAML, PDF, Image.
    const QStringList labels{tr("Plain Text"), tr("Rich Text"), tr("Markdown"), tr("OPML"), tr("YAML"), tr("PDF"), tr("Image")};
    const std::vector<ExportWindowModuleViewController*> all = modules();
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i]->hide();
        QAction* item = toolbar->addAction(labels[int(i)]);
        // The action's object name is the module's toolbarItemIdentifier, which
        // toolbarActionTrigger and showModule match to find the module.
        item->setObjectName(QString::fromStdString(all[i]->toolbarItemIdentifier()));
        item->setCheckable(true);
        // A QActionGroup is exclusive by default, so checking one format's action unchecks the
        // others.
        toolbarItems_->addAction(item);
    }
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(toolbar, &QToolBar::actionTriggered, this, &ExportWindowController::toolbarActionTrigger);

    auto* hostLayout = new QVBoxLayout(moduleHostView);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    moduleHostView->setMinimumSize(440, 150);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportToPasteboardButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(exportToFileButton);
    exportToFileButton->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(moduleHostView, 1);
    layout->addLayout(buttons);
    connect(exportToFileButton, &QPushButton::clicked, this, &ExportWindowController::performExport);
    connect(exportToPasteboardButton, &QPushButton::clicked, this, &ExportWindowController::copyToPasteBoard);
    connect(cancelButton, &QPushButton::clicked, this, &ExportWindowController::cancel);
    // This runs before setDoc, so the first module shown gets the document only when setDoc passes
    // it on.
    windowDidLoad();
}

ExportWindowController::~ExportWindowController() = default;

std::vector<ExportWindowModuleViewController*> ExportWindowController::modules() const
{
    // A module's position in this list is the index saved under lastShownModuleIndexKey;
    // reordering the list changes which module a saved index brings back.
    return {plainTextModule, richTextModule, markdownModule, opmlModule, yamlModule, pdfModule, imageModule};
}

void ExportWindowController::windowDidLoad()
{
    const std::int64_t index = UserDefaults::standard().integerForKey(lastShownModuleIndexKey);
    const std::vector<ExportWindowModuleViewController*> all = modules();
    // A stored index outside the list falls back to the plain-text module.
    showModule(index >= 0 && index < std::int64_t(all.size()) ? all[std::size_t(index)] : plainTextModule);
}

void ExportWindowController::setDoc(const std::shared_ptr<VQDocument>& document)
{
    doc_ = document;
    if (currentModule_)
        currentModule_->setDocument(document);
}

void ExportWindowController::showModule(ExportWindowModuleViewController* module)
{
    // The old module is taken out of the layout, hidden and stripped of its document, so only the
    // shown module holds one.
    if (currentModule_) {
        moduleHostView->layout()->removeWidget(currentModule_);
        currentModule_->hide();
        currentModule_->setDocument(nullptr);
        currentModule_ = nullptr;
    }
    const QString identifier = QString::fromStdString(module->toolbarItemIdentifier());
    for (QAction* item : toolbarItems_->actions()) {
        // When the module is chosen in code rather than by a click, this check keeps the toolbar
        // in step.
        if (item->objectName() == identifier && !item->isChecked())
            item->setChecked(true);
    }
    currentModule_ = module;
    module->setDocument(doc());
    // The module's view is built at most once, on the first showing.
    module->loadViewIfNeeded();
    module->setParent(moduleHostView);
    moduleHostView->layout()->addWidget(module);
    module->show();
    // The clipboard button follows the shown module, since not every format can be copied.
    exportToPasteboardButton->setEnabled(module->supportsPasteboardExport());
    const std::vector<ExportWindowModuleViewController*> all = modules();
    const auto position = std::find(all.begin(), all.end(), module);
    // The saved index is the one windowDidLoad restores the next time the dialog is built.
    UserDefaults::standard().set(lastShownModuleIndexKey, std::int64_t(position - all.begin()));
}

void ExportWindowController::toolbarActionTrigger(QAction* sender)
{
    // A trigger without an action is ignored, and so is an action whose name matches no module.
    if (!sender)
        return;
    for (ExportWindowModuleViewController* module : modules()) {
        if (sender->objectName() == QString::fromStdString(module->toolbarItemIdentifier())) {
            showModule(module);
            return;
        }
    }
}

void ExportWindowController::endSheet(int code)
{
    // done only runs while the dialog is shown, so a second end request after it closed does
    // nothing.
    if (isVisible())
        done(code);
}

void ExportWindowController::cancel()
{
    // 0 is QDialog::Rejected; the export paths end with 1, QDialog::Accepted.
    endSheet(0);
}

void ExportWindowController::presentError(const char* domain, const char* failure, const std::exception& error)
{
    Alert alert;
    alert.windowTitle = tr(domain);
    alert.messageText = tr(failure);
    // The informative text is the user-facing reason UserReason::of gives for the error.
    alert.informativeText = QString::fromStdString(UserReason::of(error, UserReason::noMemoryToExport));
    alert.runModalSheetForWindow(this);
}

void ExportWindowController::performExport()
{
    // With no module shown there is nothing to export, and the dialog closes as accepted.
    if (!currentModule_) {
        endSheet(1);
        return;
    }
    // The keys typed while the export runs (held from the save panel's answer) are the map's: they go to its
    // window once it has the keyboard back, the hold ending here. A failed export drops them: its report is up.
    // Every module's export passes through the door of long work that can run out of memory, which reports it.
    try {
        bool done = false;
        const bool enoughMemory = OutOfMemory::guard(UserReason::noMemoryToExport, [&] {
            // Only a result of done counts as success; any other result leaves the dialog open.
            done = currentModule_->exportToFile() == ExportResult::done;
        });
        // The hold is taken on every outcome, and keeping it in keys makes it last until this
        // block ends, past deliverTo.
        const std::optional<HeldKeys::Hold> keys = currentModule_->takeHeldKeys();
        // When the guard returns false it has already reported the shortage, so nothing more is
        // shown here.
        if (enoughMemory && done) {
            // The held keys go to the parent's top-level window, or to no window when the dialog
            // has no parent.
            HeldKeys::deliverTo(parentWidget() ? parentWidget()->window() : nullptr);
            endSheet(1);
        }
    } catch (const std::exception& error) {
        currentModule_->takeHeldKeys().reset(); // ended with no window named
        presentError("File Export Error", "Can not export file", error);
    }
}

void ExportWindowController::copyToPasteBoard()
{
    if (!currentModule_)
        return;
    try {
        // A false result means the guard has already reported running out of memory, and the
        // dialog stays open.
        if (!OutOfMemory::guard(UserReason::noMemoryToExport, [this] { currentModule_->exportToPaseboard(); }))
            return;
    } catch (const std::exception& error) {
        presentError("Clipboard Export Error", "Can not export to clipboard", error);
        return;
    }
    // Once the user has suppressed the success alert, a copy closes the dialog at once.
    if (UserDefaults::standard().boolForKey(copySuccessAlertSuppressionKey)) {
        endSheet(1);
        return;
    }
    const QString title = QString::fromStdString(currentModule_->moduleTitle());
    Alert alert;
    alert.messageText = QStringLiteral("Contents copied to clipboard");
    alert.informativeText = QStringLiteral("The contents have been copied to the clipboard as %1. You can paste the "
                                           "contents into any app that supports %1.")
                                .arg(title);
    alert.showsSuppressionButton = true;
    alert.runModalSheetForWindow(this);
    // The checkbox state is stored after each alert, and the dialog then closes.
    copySuccessAlertDidEnd(alert.suppressionButtonChecked());
}

void ExportWindowController::copySuccessAlertDidEnd(bool suppressionChecked)
{
    UserDefaults::standard().set(copySuccessAlertSuppressionKey, suppressionChecked);
    endSheet(1);
}

void showExportWindow(QWidget* editorWindow, const std::shared_ptr<VQDocument>& document)
{
    if (!document)
        return;
    // Only a direct child controller is reused, so each editor window keeps one export dialog with
    // its last module across openings.
    auto* controller = editorWindow ? editorWindow->findChild<ExportWindowController*>(QString(), Qt::FindDirectChildrenOnly)
                                    : nullptr;
    if (!controller) {
        controller = new ExportWindowController(editorWindow);
        registerForAppearanceChanges(controller);
        // The log records the code the dialog finished with, 0 for cancel and 1 for an export.
        QObject::connect(controller, &QDialog::finished, controller, [](int code) {
            VQ_LOG("showExportWindow(_:)", "export window ended with " + std::to_string(code));
        });
    }
    controller->setDoc(document);
    // open() returns at once, and the dialog blocks only its parent window.
    controller->setWindowModality(Qt::WindowModal);
    controller->open();
}

} // namespace velquine
