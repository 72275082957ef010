/*
 * Routes the document's changes to the canvas and carries the canvas controller's commands.
 * create() builds the controller, whose constructor makes the placement helper and the four
 * command groups and registers their actions. It then runs viewDidLoad, which calls
 * shared_from_this and so cannot run inside the constructor. Commands open a document editing
 * session or join one already open, then commit or cancel it. The listener callbacks reload the
 * canvas from the project; only the node updates in reloadingUpdates reload before a commit.
 * Selection lives in the project: selectNodes writes it and notifies listeners, and
 * documentDidChangeSelection shows it on the canvas.
 */
#include "editor/GraphViewController.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>
#include <utility>

#include "canvas/layers/NodeLayer.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

namespace velquine {

namespace {

constexpr std::uint32_t operationBit(NodeUpdateOperation operation)
{
    // One bit per operation, so every operation's value must stay below 32.
    return 1u << static_cast<unsigned>(operation);
}

// Node updates that the canvas shows at once; every other change reaches it through the session's commit.
constexpr std::uint32_t reloadingUpdates =
    operationBit(NodeUpdateOperation::style) | operationBit(NodeUpdateOperation::fillColor)
    | operationBit(NodeUpdateOperation::borderColor) | operationBit(NodeUpdateOperation::branchColor)
    | operationBit(NodeUpdateOperation::textColor) | operationBit(NodeUpdateOperation::title);

std::optional<Size> screenSize()
{
    if (auto* screen = QGuiApplication::primaryScreen())
        return Size{double(screen->size().width()), double(screen->size().height())};
    // Without a screen, canvasRect gets no size to work from.
    return std::nullopt;
}

} // namespace

std::shared_ptr<GraphViewController> GraphViewController::create(const std::shared_ptr<VQDocument>& document,
                                                                  GraphView* graphView, ScrollView* scrollView)
{
    std::shared_ptr<GraphViewController> controller(new GraphViewController(document, graphView, scrollView));
    // Runs once the shared_ptr owns the controller, since viewDidLoad registers it by
    // shared_from_this.
    controller->viewDidLoad();
    return controller;
}

GraphViewController::GraphViewController(const std::shared_ptr<VQDocument>& document, GraphView* graphView,
                                         ScrollView* scrollView)
    : document_(document), graphView_(graphView), placement_(std::make_unique<ViewPlacement>(*this, scrollView)),
      structure_(std::make_unique<StructureCommands>(*this)), style_(std::make_unique<StyleCommands>(*this)),
      layoutView_(std::make_unique<LayoutViewCommands>(*this)), clipboard_(std::make_unique<ClipboardCommands>(*this))
{
    registerActions();
}

GraphViewController::~GraphViewController()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

void GraphViewController::viewDidLoad()
{
    auto document = document_.lock();
    if (!document)
        return;
    document->registerEventListener(shared_from_this());
    std::weak_ptr<GraphViewController> weakSelf = weak_from_this();
    // Captures a weak pointer so a notification after destruction does nothing. The destructor
    // also removes the observer under the key this.
    NotificationCenter::defaultCenter().addObserver(
        std::string(collisionDetectionModeDidSwitchNotification),
        [weakSelf](const Notification&) {
            if (auto self = weakSelf.lock())
                self->layoutView().collisionDetectionModeDidSwitch();
        },
        this);
    if (graphView_) {
        graphView_->setDelegate(weakSelf);
        // Titles are typed in the canvas's own editor.
        QPointer<GraphView> canvas = graphView_;
        // startTitleEditor reports false when there is no canvas, because this starter is then
        // never set.
        titleEditorStarter_ = [canvas](bool commitEvenIfTitleDoesntChange, std::function<void()> completion) {
            if (canvas)
                canvas->beginEditingSelectedTitles(commitEvenIfTitleDoesntChange, std::move(completion));
        };
    }
    placement_->watchScrollView();
    reloadGraphView(true);
    // The window's first frame shows the selection (or the first root) centred already.
    if (placement_->scrollView())
        layoutView().centerSelectedNodeShowingMap(0);
    // Gives the canvas focus through the handler the editor content set on the document.
    document->focusGraphView();
}

void GraphViewController::registerActions()
{
    // Lets each command group add its selectors to this controller's responder.
    const AddAction add = [this](const std::string& selector, Handler handler) {
        addAction(selector, std::move(handler));
    };
    structure_->registerActions(add);
    style_->registerActions(add);
    layoutView_->registerActions(add);
    clipboard_->registerActions(add);
}

// ---- Sessions ----

GraphViewController::CommandSession GraphViewController::openSession(VQDocument& document, const std::string& label)
{
    CommandSession session;
    // Records whether this command began the session. When it only joins one, it snapshots the
    // project so that cancelSession can undo just its own changes.
    session.opened = !document.isInEditingSession();
    if (session.opened)
        document.beginEditingSession(label);
    else
        session.before = document.project();
    return session;
}

void GraphViewController::commitSession(VQDocument& document)
{
    // Commits whichever session is open, whether this command opened it or joined it.
    if (document.isInEditingSession())
        document.commitEditingSession();
}

void GraphViewController::cancelSession(VQDocument& document, CommandSession& session)
{
    if (!document.isInEditingSession())
        return;
    if (session.opened) {
        document.cancelEditingSession();
        return;
    }
    // Someone else's session: undo only this command's changes and leave that session open.
    document.revertJoinedSession(std::move(session.before));
}

bool GraphViewController::startTitleEditor(bool commitEvenIfTitleDoesntChange, std::function<void()> completion)
{
    if (!titleEditorStarter_)
        return false;
    titleEditorStarter_(commitEvenIfTitleDoesntChange, std::move(completion));
    return true;
}

// ---- Selections ----

std::vector<Node> GraphViewController::projectSelection() const
{
    auto document = document_.lock();
    if (!document)
        return {};
    // Reads the selection from the project. canvasSelection reads the canvas's own copy of the
    // graph instead, which lags until the next reload.
    return document->project().graph.nodes(document->project().selectedNodeUIDs);
}

std::vector<Node> GraphViewController::canvasSelection() const
{
    if (!graphView_)
        return {};
    return graphView_->graph().nodes(graphView_->selectedNodeUIDs());
}

void GraphViewController::selectNodes(const std::vector<Node>& nodes, bool revealSingle)
{
    auto document = document_.lock();
    if (!document)
        return;
    // Only a single node is scrolled into view, and only later.
    if (nodes.size() == 1 && revealSingle)
        placement_->revealLater(nodes.front().uid);
    document->setSelectedNodes(nodes);
    notifyDocumentListeners([](VQDocumentEventListener& listener) { listener.documentDidChangeSelection(); });
}

void GraphViewController::notifyDocumentListeners(std::function<void(VQDocumentEventListener&)> event)
{
    if (auto document = document_.lock())
        document->notifyEventListeners(std::move(event));
}

// ---- Canvas reload ----

void GraphViewController::reloadGraphView(bool force)
{
    auto document = document_.lock();
    if (!document || !graphView_)
        return;
    GraphView& view = *graphView_;
    const VQProject& project = document->project();
    // Once the change has come to rest, a map the view showed whole stays whole while it fits, and a view left
    // with nothing of the map is brought back to it.
    if (!force && placement_->scrollView())
        placement_->keepMapInViewLater(placement_->showsWholeMap(view.graph()));
    view.beginSyncLock();
    view.setGraph(project.graph);
    view.setProjectStyle(project.projectStyle);
    // A map smaller than the window, zoomed out, lies on its own background colour.
    if (ScrollView* scroll = placement_->scrollView())
        scroll->setBackgroundColor(project.projectStyle.current.backgroundColor.toQColor());
    view.setGrid(project.grid);
    view.setBaseLayoutOptions(project.baseLayoutOptions);
    view.showSelection(project.graph.nodes(project.selectedNodeUIDs));
    // The map's extent depends on the primary screen's size when there is one.
    placement_->reframeForMap(project.graph.canvasRect(screenSize()), force);
    view.endSyncLock();
    // Centres only after the sync lock is released.
    if (force)
        placement_->centreAfterForcedReload();
}

// ---- Listener ----

void GraphViewController::documentDidReplaceProject()
{
    // Each document-level change reloads the canvas and then reveals the selection.
    reloadGraphView(false);
    placement_->revealSelectionLater();
}

void GraphViewController::documentDidCancelEditingSession()
{
    reloadGraphView(false);
    placement_->revealSelectionLater();
}

void GraphViewController::documentDidCommitEditingSession()
{
    reloadGraphView(false);
    placement_->revealSelectionLater();
}

void GraphViewController::documentDidChangeBackgroundColor()
{
    reloadGraphView(false);
}

void GraphViewController::documentDidChangeStyle()
{
    reloadGraphView(false);
}

void GraphViewController::documentDidAddNodes(const std::vector<Node>& nodes)
{
    reloadGraphView(false);
    if (!nodes.empty())
        placement_->revealLater(nodes.front().uid);
}

void GraphViewController::documentDidUpdateNodes(const std::vector<Node>&, NodeUpdateOperation operation)
{
    // For example, a title update reloads at once, while a position update waits for the commit of
    // its session.
    if (reloadingUpdates & operationBit(operation))
        reloadGraphView(false);
}

void GraphViewController::documentDidReadPictures(const std::vector<Node>&)
{
    reloadGraphView(false);
}

void GraphViewController::documentDidChangeSelection()
{
    auto document = document_.lock();
    if (!document || !graphView_)
        return;
    // Repaints only the selection, without reloading the graph.
    graphView_->showSelection(document->project().graph.nodes(document->project().selectedNodeUIDs));
}

} // namespace velquine
