/*
 * Builds and drives the editor window of one document. The constructor creates the content view
 * controller, the toolbar, the zoom pop-up and the window's actions, then hands the dispatcher a
 * responder chain: the panes and the graph controller, then this window, then the optional
 * document commands. The photo command runs from a replaceable file chooser, through synchronous
 * decoding, into either the selected nodes or a new image node. Each insertion opens a document
 * editing session only when none is open, so that a surrounding session absorbs it. The image
 * chooser and the export opener are function-local statics shared by every window in the process.
 */
#include "editor/MindMapEditorWindowController.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QFileInfo>
#include <QStatusBar>
#include <QToolBar>

#include "document/DocumentInsertion.h"
#include "document/DocumentLayout.h"
#include "document/DocumentPictures.h"
#include "document/VQDocument.h"
#include "editor/CanvasContextMenus.h"
#include "editor/EditorPanes.h"
#include "editor/GraphViewController.h"
#include "editor/EditorWindowHooks.h"
#include "editor/EmojiPalette.h"
#include "editor/InspectorSidebar.h"
#include "editor/ToolbarController.h"
#include "kit/Beep.h"
#include "kit/ClickFocus.h"
#include "kit/CommandTable.h"
#include "kit/ImageWell.h"
#include "kit/OpenPanel.h"
#include "kit/ScrollView.h"
#include "kit/WindowActions.h"
#include "kit/WindowAppearance.h"
#include "layout/NodeSizing.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/UndoManager.h"

namespace velquine {

namespace {

// The default chooser. It is used until a test replaces it, and it is put back when an empty
// chooser is set.
std::optional<QString> chooseImageFile(QWidget* parent)
{
    return OpenPanel::chooseImage(parent, QObject::tr("Add Photo"));
}

// A function-local static, so every window shares one chooser, built on first use.
MindMapEditorWindowController::ImageFileChooser& imageFileChooser()
{
    static MindMapEditorWindowController::ImageFileChooser chooser = chooseImageFile;
    return chooser;
}

// Starts empty: until an opener is installed, validateMenuItem disables Export and
// showExportWindow beeps.
MindMapEditorWindowController::ExportWindowOpener& exportWindowOpener()
{
    static MindMapEditorWindowController::ExportWindowOpener opener;
    return opener;
}

} // namespace

void MindMapEditorWindowController::setImageFileChooser(ImageFileChooser chooser)
{
    // An empty std::function would throw bad_function_call when pickPhoto calls it, so an empty
    // chooser restores the dialog instead.
    imageFileChooser() = chooser ? std::move(chooser) : ImageFileChooser(chooseImageFile);
}

void MindMapEditorWindowController::setExportWindowOpener(ExportWindowOpener opener)
{
    exportWindowOpener() = std::move(opener);
}

MindMapEditorWindowController::MindMapEditorWindowController(std::shared_ptr<VQDocument> document,
                                                             const QString& title,
                                                             std::unique_ptr<Responder> documentCommands)
    : document_(std::move(document)), actions_(new WindowActions(this)), commands_(std::move(documentCommands))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MindMapEditorWindowController"));
    setWindowTitle(title);
    resize(1200, 800);
    // Without a document the window gets no content, toolbar or actions, and cvc_ and
    // toolbarController_ stay null.
    if (!document_) {
        debugLog(__FILE__, "windowDidLoad()", __LINE__, "no document instance");
        return;
    }
    // Must exist before buildZoomPopUp, which connects to its scroll view, and before the chain
    // below, which lists it.
    cvc_ = new MindMapEditorWindowContentViewController(document_, this);
    setCentralWidget(cvc_);
    toolbarController_ = std::make_unique<ToolbarController>(cvc_, actions_, document_);
    addToolBar(Qt::TopToolBarArea, toolbarController_->toolBar());
    setUnifiedTitleAndToolBarOnMac(true);
    buildZoomPopUp();
    registerActions();

    EditorContentViewController* content = cvc_->editorContentViewController();
    // The dispatcher receives the responders in this order. The graph controller is included only
    // when the content has one, and the document commands come after the window's own, as the
    // header promises.
    std::vector<Responder*> chain{cvc_, cvc_->inspectorBarController()};
    if (Responder* graph = content->graphViewController())
        chain.push_back(graph);
    chain.push_back(content);
    chain.push_back(this);
    if (commands_)
        chain.push_back(commands_.get());
    actions_->dispatcher().setChain(chain);
    if (editorWindowHooks().installMenus)
        editorWindowHooks().installMenus(this, actions_);
    CanvasContextMenus::install(content->graphView(), actions_);
    registerForAppearanceChanges(this);
    if (editorWindowHooks().scheduleCheatSheetOnStart)
        editorWindowHooks().scheduleCheatSheetOnStart(this);
    // Runs after registerActions and setChain, so the toolbar's enabled states reflect the
    // handlers that are now reachable.
    toolbarController_->validate();
    // The keyboard stays with the map, or the field typed in, whatever control of the window is clicked.
    ClickFocus::install(this);
}

MindMapEditorWindowController::~MindMapEditorWindowController() = default;

void MindMapEditorWindowController::buildZoomPopUp()
{
    zoomLevelSelectorButton_ = new QComboBox(this);
    zoomLevelSelectorButton_->setObjectName(QStringLiteral("zoomLevelSelectorButton"));
    for (double factor : zoomFactors)
        zoomLevelSelectorButton_->addItem(QStringLiteral("%1%").arg(qRound(factor * 100)));
    // Index 3 is 1.0 in zoomFactors, so the pop-up starts at 100%.
    zoomLevelSelectorButton_->setCurrentIndex(3);
    // activated fires only when the user picks an item, not on the setCurrentIndex below, so
    // keeping the pop-up in step never triggers another zoom.
    connect(zoomLevelSelectorButton_, &QComboBox::activated, this, [this] { changeZoomLevel(); });
    // The pop-up shows the canvas's magnification however it was reached (menus, keys, gestures): a factor of
    // the table selects its item, any other shows its percentage with no item chosen.
    connect(cvc_->editorContentViewController()->scrollView(), &ScrollView::magnificationChanged,
            zoomLevelSelectorButton_, [button = zoomLevelSelectorButton_](double magnification) {
                const auto match = std::find_if(std::begin(zoomFactors), std::end(zoomFactors), [&](double factor) {
                    // The tolerance absorbs rounding. For example, 1.2500001 selects the 125%
                    // item, while 1.1 matches nothing and appears as the placeholder "110%" with
                    // index -1.
                    return std::abs(factor - magnification) < 0.001;
                });
                // Qt shows the placeholder only while no item is current, so setting it on every
                // change does not matter when a table factor matches.
                button->setPlaceholderText(QStringLiteral("%1%").arg(qRound(magnification * 100)));
                button->setCurrentIndex(match == std::end(zoomFactors) ? -1 : int(match - std::begin(zoomFactors)));
            });
    statusBar()->addPermanentWidget(zoomLevelSelectorButton_);
    statusBar()->setSizeGripEnabled(true);
}

void MindMapEditorWindowController::registerActions()
{
    Responder::addAction(commandSelector(Command::pickEmoji), [this](const ActionItem*) { pickEmoji(); });
    Responder::addAction(commandSelector(Command::pickPhoto), [this](const ActionItem*) { pickPhoto(); });
    Responder::addAction(commandSelector(Command::showExportWindow), [this](const ActionItem*) { showExportWindow(); });
    Responder::addAction(commandSelector(Command::changeZoomLevel), [this](const ActionItem*) { changeZoomLevel(); });
    Responder::addAction(commandSelector(Command::performClose), [this](const ActionItem*) { close(); });
    Responder::addAction(commandSelector(Command::performMiniaturize), [this](const ActionItem*) { showMinimized(); });
    Responder::addAction(commandSelector(Command::shareDocument), [](const ActionItem*) {});
    Responder::addAction(commandSelector(Command::honkhonk), [](const ActionItem*) {});
    // Both handlers call the document's undo manager directly and do nothing when it has none.
    Responder::addAction(commandSelector(Command::undo), [this](const ActionItem*) {
        if (UndoManager* undo = document_->undoManager())
            undo->undo();
    });
    Responder::addAction(commandSelector(Command::redo), [this](const ActionItem*) {
        if (UndoManager* undo = document_->undoManager())
            undo->redo();
    });
}

bool MindMapEditorWindowController::validateMenuItem(ActionItem& item)
{
    // A window built without a document reaches here too, so a null document means no undo
    // manager.
    UndoManager* undo = document_ ? document_->undoManager() : nullptr;
    const std::optional<Command> command = commandForSelector(item.action);
    if (command == Command::undo || command == Command::redo) {
        const bool isUndo = command == Command::undo;
        // The item's title becomes the plain command title, plus a space and the step's name when
        // there is one. For example, a pending "Set Image" step gives the plain Undo title
        // followed by " Set Image".
        const std::string name = !undo ? std::string() : isUndo ? undo->undoActionName() : undo->redoActionName();
        item.title = commandPlainTitle(*command).toStdString() + (name.empty() ? "" : " " + name);
        // Disabled when there is no undo manager or nothing to undo or redo.
        return undo && (isUndo ? undo->canUndo() : undo->canRedo());
    }
    if (command == Command::showExportWindow)
        return bool(exportWindowOpener());
    return true;
}

bool MindMapEditorWindowController::validateToolbarItem(ActionItem& item)
{
    // Logs the item and enables every toolbar item.
    debugLog(__FILE__, "validateToolbarItem(_:)", __LINE__, item.title);
    return true;
}

void MindMapEditorWindowController::changeZoomLevel()
{
    // A null pop-up, or index -1 (a magnification that is not in the table), changes nothing.
    const int index = zoomLevelSelectorButton_ ? zoomLevelSelectorButton_->currentIndex() : -1;
    if (index < 0 || index >= int(std::size(zoomFactors)))
        return;
    systemLog("new zoom factor is: " + formatDouble(zoomFactors[index]));
    if (GraphViewController* graph = cvc_->editorContentViewController()->graphViewController())
        graph->layoutView().zoomTo(zoomFactors[index], false);
}

void MindMapEditorWindowController::pickEmoji()
{
    EmojiPalette::show(this);
}

void MindMapEditorWindowController::pickPhoto()
{
    // The selection is copied before the chooser dialog opens. Its UIDs decide where the picture
    // goes.
    const std::vector<std::int64_t> selected = document_->project().selectedNodeUIDs;
    const std::optional<QString> path = imageFileChooser()(this);
    if (!path)
        return;
    // Read by the picture reader while the user waits; a file that gives no picture says why.
    const Image::Decoding decoded = ImageWell::decodeFile(*path);
    if (!decoded.image) {
        if (const std::string reason = decoded.reasonNotShown(); !reason.empty())
            ImageWell::showRefused(this, QFileInfo(*path).fileName(), QString::fromStdString(reason));
        return;
    }
    // With no node to take it, the picture becomes a node of its own, as a pasted one does.
    const bool intoNodes = !document_->project().graph.nodes(selected).empty();
    const std::string reason =
        intoNodes ? insertImageIntoSelectedNodes(*decoded.image, selected) : insertImageNode(*decoded.image);
    if (!reason.empty())
        ImageWell::showRefused(this, QFileInfo(*path).fileName(), QString::fromStdString(reason));
}

std::string MindMapEditorWindowController::insertImageNode(const Image& image)
{
    GraphViewController* graph = cvc_->editorContentViewController()->graphViewController();
    // Without a graph controller the node goes at the default Point.
    const Point at = graph ? graph->clipboard().pasteLocation() : Point{};
    // The session is opened, and later committed or cancelled, only when none was open. Otherwise
    // its owner decides.
    const bool opened = !document_->isInEditingSession();
    if (opened)
        document_->beginEditingSession("New Image Node");
    try {
        // A PictureRefused exception from the insertion is turned into the returned reason after
        // this method's own session is cancelled.
        DocumentInsertion(*document_).insertImageNode("Image", at, image);
    } catch (const PictureRefused& refused) {
        if (opened)
            document_->cancelEditingSession();
        return refused.what();
    }
    if (opened)
        document_->commitEditingSession();
    return {};
}

std::string MindMapEditorWindowController::insertImageIntoSelectedNodes(const Image& image,
                                                                        const std::vector<std::int64_t>& nodeUIDs)
{
    // Works on copies: each one gets the image and a new size, and then the document stores them
    // together.
    std::vector<Node> nodes = document_->project().graph.nodes(nodeUIDs);
    if (nodes.empty())
        return {};
    for (Node& node : nodes) {
        node.setImage(image);
        // Sizing comes after setImage so that the node's size follows the picture.
        node = autosizeNode(node);
    }
    const bool opened = !document_->isInEditingSession();
    if (opened)
        document_->beginEditingSession("Set Image");
    std::vector<Node> stored;
    try {
        // The document's stored versions are returned, and the layout below uses them rather than
        // the local copies.
        stored = document_->updateNodes(nodes, NodeUpdateOperation::imageSet, false);
    } catch (const PictureRefused& refused) {
        // Nothing was stored.
        if (opened)
            document_->cancelEditingSession();
        return refused.what();
    }
    // The trees of the changed nodes are laid out first, then any overlaps that creates are
    // resolved.
    DocumentLayout(*document_).autoLayoutWholeNodeTrees(stored, false);
    DocumentLayout(*document_).resolveCollisions();
    if (document_->isInEditingSession())
        document_->commitEditingSession();
    return {};
}

void MindMapEditorWindowController::showExportWindow()
{
    // Beeps when no opener has been installed.
    if (exportWindowOpener())
        exportWindowOpener()(this, document_);
    else
        Beep::beep();
}

} // namespace velquine
