/*
 * Builds the editor window's panes and opens and closes them. PaneAnimation moves a QSplitter from
 * its current sizes to target sizes, lifting the moving pane's minimum size and size policy until
 * the move ends; the note pane and both side panes go through it. EditorContentViewController puts
 * a message bar over a vertical split of the canvas scroll view and the note pane, and creates the
 * GraphViewController when there is a document. MindMapEditorWindowContentViewController splits
 * navigator, editor content and an optional inspector side by side, registers the pane actions and
 * follows theme notifications until its destructor removes its observers. Collapse queries read a
 * running move's target, and each toggle then writes that state to UserDefaults.
 */
#include "editor/EditorPanes.h"

#include <cmath>

#include <QLabel>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "canvas/GraphView.h"
#include "document/VQDocument.h"
#include "editor/EditorWindowHooks.h"
#include "editor/GraphViewController.h"
#include "editor/InspectorSidebar.h"
#include "editor/NoteViewController.h"
#include "kit/CommandTable.h"
#include "kit/MessageBar.h"
#include "kit/ScrollView.h"
#include "kit/SystemTheme.h"
#include "kit/WindowActions.h"
#include "kit/WindowAppearance.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

namespace velquine {

namespace {

const char* const navigatorKey = "isNavigatorBarCollapsed";
const char* const inspectorKey = "isInspectorCollapsed";
const char* const noteKey = "isNoteViewCollapsed";

} // namespace

// ---- Opening and closing panes ----

void PaneAnimation::run(QSplitter* split, const QList<int>& target, QWidget* pane)
{
    // Settles any earlier move first, with that pane's limits restored. The start sizes are then
    // those of a finished layout, and two animations never drive the splitter at once.
    finish();
    const QList<int> start = split->sizes();
    // Jumps straight to the target when animations are off, when the split is hidden and there are
    // no frames to show, when the lists differ in length (the per-frame blend indexes both by
    // position), or when nothing would change.
    if (UserDefaults::standard().boolForKey("disableAnimations") || !split->isVisible() || start.size() != target.size()
        || start == target) {
        split->setSizes(target);
        return;
    }
    // The pane passes through sizes below its minimum (and the one its layout asks for) while it opens or
    // closes; its limits return at the end.
    target_ = target;
    const QSize minimum = pane->minimumSize();
    const QSizePolicy policy = pane->sizePolicy();
    pane->setMinimumSize(0, 0);
    pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Parented to the split so it dies with it. DeleteWhenStopped deletes it when it ends, and the
    // QPointer in animation_ then reads null.
    auto* animation = new QVariantAnimation(split);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Each frame blends start to target by the eased fraction. For example, start {440, 160},
    // target {600, 0} and done 0.5 give {520, 80}, with lround rounding each size.
    QObject::connect(animation, &QVariantAnimation::valueChanged, split, [split, start, target](const QVariant& value) {
        const double done = value.toDouble();
        QList<int> sizes;
        for (qsizetype i = 0; i < start.size(); ++i)
            sizes << int(std::lround(start[i] + (target[i] - start[i]) * done));
        split->setSizes(sizes);
    });
    // The pane may be deleted mid-move, hence the QPointer. After the limits return, the final
    // setSizes puts the split exactly on the target rather than on the last rounded frame.
    QObject::connect(animation, &QVariantAnimation::finished, split,
                     [split, target, pane = QPointer<QWidget>(pane), minimum, policy] {
                         if (pane) {
                             pane->setMinimumSize(minimum);
                             pane->setSizePolicy(policy);
                         }
                         split->setSizes(target);
                     });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool PaneAnimation::isRunning() const
{
    // False once the animation has deleted itself, since the QPointer is then null.
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void PaneAnimation::finish()
{
    // Does nothing when no move is running, so callers may call it before every run.
    if (isRunning())
        animation_->setCurrentTime(animation_->duration()); // ends it, with its limits back in place
}

// ---- Navigator bar ----

NavbarController::NavbarController(const std::shared_ptr<VQDocument>& document, QWidget* parent)
    : QWidget(parent), document_(document)
{
    setObjectName(QStringLiteral("NavbarController"));
    // Fills its own background from the palette's Window role instead of showing what lies
    // beneath.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Navigator"), this);
    title->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(title);
    layout->addStretch();
    // A first size only. addSidePane later sets the width limits the split keeps.
    resize(barWidth, 400);
}

// ---- Editor content ----

EditorContentViewController::EditorContentViewController(const std::shared_ptr<VQDocument>& document,
                                                         QWidget* parent)
    : QWidget(parent), document_(document), messageBar_(new MessageBar(this)), split_(new QSplitter(Qt::Vertical, this)),
      scrollView_(new ScrollView(split_)), graphView_(new GraphView(Rect{{0, 0}, {1000, 1000}})),
      noteViewController_(new NoteViewController(document, split_))
{
    setObjectName(QStringLiteral("EditorContentViewController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(messageBar_);
    layout->addWidget(split_);
    split_->setObjectName(QStringLiteral("editorSplitView"));
    // No pane may be dragged to nothing. The per-index settings below then let only the note pane
    // (index 1) collapse, never the canvas.
    split_->setChildrenCollapsible(false);
    scrollView_->setObjectName(QStringLiteral("canvasScrollView"));
    scrollView_->setDocumentView(graphView_);
    split_->addWidget(scrollView_);
    split_->addWidget(noteViewController_);
    split_->setCollapsible(0, false);
    split_->setCollapsible(1, true);
    split_->setStretchFactor(0, 1);
    // The canvas takes up any change of window height, while the note pane keeps its height.
    split_->setStretchFactor(1, 0);
    noteHeight_ = 160;
    noteViewController_->setMinimumHeight(noteHeight_);
    // The note pane can be dragged between 160 and 480 pixels high.
    noteViewController_->setMaximumHeight(noteHeight_ * 3);
    split_->setSizes({600, noteHeight_});
    // The split is not shown yet, so PaneAnimation::run applies the saved state at once without
    // animating.
    setNoteViewCollapsed(UserDefaults::standard().boolForKey(noteKey));

    if (document) {
        // The document holds the handler and may outlive the canvas, so the QPointer makes a late
        // call do nothing.
        QPointer<GraphView> canvas = graphView_;
        document->setFocusGraphViewHandler([canvas] {
            if (canvas)
                canvas->setFocus(Qt::OtherFocusReason);
        });
        // Created last, once the canvas sits in its scroll view. create() runs viewDidLoad, which
        // reloads the canvas and centres it in that scroll view.
        graphViewController_ = GraphViewController::create(document, graphView_, scrollView_);
    }
}

EditorContentViewController::~EditorContentViewController() = default;

GraphViewController* EditorContentViewController::graphViewController() const
{
    return graphViewController_.get();
}

bool EditorContentViewController::isNoteViewCollapsed() const
{
    // value(1) yields 0 when the split has no second size, which also reads as collapsed.
    return (noteAnimation_.isRunning() ? noteAnimation_.target() : split_->sizes()).value(1) == 0;
}

void EditorContentViewController::setNoteViewCollapsed(bool collapsed)
{
    // Settles a running move so that the sizes read here and isNoteViewCollapsed below both
    // reflect the real layout.
    noteAnimation_.finish();
    QList<int> sizes = split_->sizes();
    // The total height is kept. Collapsing gives all of it to the canvas. Opening takes
    // noteHeight_ back from the canvas and leaves the canvas at least 1. For example, a total of
    // 760 opens to {600, 160}. Opening a pane that is already open does nothing.
    const int total = sizes.value(0) + sizes.value(1);
    if (collapsed)
        noteAnimation_.run(split_, {total, 0}, noteViewController_);
    else if (isNoteViewCollapsed())
        noteAnimation_.run(split_, {std::max(total - noteHeight_, 1), noteHeight_}, noteViewController_);
}

void EditorContentViewController::toggleNoteView()
{
    setNoteViewCollapsed(!isNoteViewCollapsed());
    // Saves the state as read after the call, which is the target of the move just started.
    UserDefaults::standard().set(noteKey, isNoteViewCollapsed());
}

void EditorContentViewController::showNoteView()
{
    setNoteViewCollapsed(false);
    UserDefaults::standard().set(noteKey, isNoteViewCollapsed());
}

// ---- The outer split ----

MindMapEditorWindowContentViewController::MindMapEditorWindowContentViewController(
    const std::shared_ptr<VQDocument>& document, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("MindMapEditorWindowContentViewController"));
    setChildrenCollapsible(false);
    // With no document the split stays empty: no panes, actions or observers are added.
    if (!document)
        return;
    const UserDefaults& defaults = UserDefaults::standard();
    navbar_ = new NavbarController(document);
    // addSidePane records each width by the pane's index. The navigator is index 0, the editor
    // content index 1, and the inspector index 2 only when the hook supplies a factory.
    addSidePane(navbar_, NavbarController::barWidth);
    editorContent_ = new EditorContentViewController(document);
    addWidget(editorContent_);
    setStretchFactor(1, 1);
    if (const auto& makeInspectorSidebar = editorWindowHooks().makeInspectorSidebar) {
        inspectorBar_ = makeInspectorSidebar(document);
        addSidePane(inspectorBar_, InspectorSidebar::barWidth);
    }
    setStretchFactor(0, 0);
    setStretchFactor(2, 0);
    // A side pane saved as collapsed starts at width 0. Otherwise it starts at the width
    // addSidePane recorded.
    setSizes({defaults.boolForKey(navigatorKey) ? 0 : paneWidths_[0], 600,
              defaults.boolForKey(inspectorKey) ? 0 : paneWidths_[2]});

    // Each command selector is routed to this responder. The note-pane commands are forwarded to
    // the editor content.
    Responder::addAction(commandSelector(Command::toggleSidebar), [this](const ActionItem*) { toggleSidebar(); });
    Responder::addAction(commandSelector(Command::myToggleInspector),
                         [this](const ActionItem*) { myToggleInspector(); });
    Responder::addAction(commandSelector(Command::switchSidebarInspector),
                         [this](const ActionItem* sender) { switchSidebarInspector(sender); });
    Responder::addAction(commandSelector(Command::toggleNoteView),
                         [this](const ActionItem*) { editorContent_->toggleNoteView(); });
    Responder::addAction(commandSelector(Command::showNoteView),
                         [this](const ActionItem*) { editorContent_->showNoteView(); });

    // Applies the current appearance once, before any theme notification arrives.
    interfaceModeChanged();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Both observers are registered under this, and the destructor removes them by that key.
    center.addObserver(systemThemeChangedNotification, [this](const Notification&) { interfaceModeChanged(); }, this);
    center.addObserver(std::string(uiModeDidSwitchNotification), [this](const Notification&) { didChangeUIMode(); },
                       this);
}

MindMapEditorWindowContentViewController::~MindMapEditorWindowContentViewController()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

void MindMapEditorWindowContentViewController::didChangeUIMode()
{
    if (navbar_)
        setWindowAppearance(navbar_, currentUserInterfaceStyle());
}

void MindMapEditorWindowContentViewController::interfaceModeChanged()
{
    if (currentUserInterfaceStyle() != UserInterfaceStyle::systemDefault) {
        didChangeUIMode();
        return;
    }
    // The posted call may run after the navigator is deleted, and the QPointer makes it skip that
    // case.
    QPointer<NavbarController> navbar = navbar_;
    RunLoop::post([navbar] {
        if (navbar)
            setWindowAppearance(navbar, UserInterfaceStyle::systemDefault);
    });
}

void MindMapEditorWindowContentViewController::addSidePane(QWidget* pane, int width)
{
    // The width is never less than the pane's layout needs. For example, a barWidth of 180 with a
    // hint of 200 gives 200, draggable between 200 and 400.
    width = std::max(width, pane->minimumSizeHint().width());
    // count() before addWidget is the index the pane is about to take, so paneWidths_ is indexed
    // by split position.
    paneWidths_[count()] = width;
    pane->setMinimumWidth(width);
    pane->setMaximumWidth(width * 2);
    addWidget(pane);
    setCollapsible(count() - 1, true);
}

bool MindMapEditorWindowContentViewController::isPaneCollapsed(int index) const
{
    return (paneAnimation_.isRunning() ? paneAnimation_.target() : sizes()).value(index) == 0;
}

void MindMapEditorWindowContentViewController::setPaneCollapsed(int index, bool collapsed)
{
    paneAnimation_.finish();
    QList<int> current = sizes();
    // Needs all three panes. Without an inspector neither side pane toggles. It also returns when
    // the pane is already in the requested state.
    if (current.size() != 3 || isPaneCollapsed(index) == collapsed)
        return;
    const int width = paneWidths_[index];
    // The editor content absorbs the change. For example, {180, 600, 220} with pane 0 collapsed
    // becomes {0, 780, 220}, and reopening pane 0 gives {180, 600, 220}, with the editor never
    // below 1.
    if (collapsed) {
        current[1] += current[index];
        current[index] = 0;
    } else {
        current[index] = width;
        current[1] = std::max(current[1] - width, 1);
    }
    // Passes the pane at that index, whose limits are lifted during the move.
    paneAnimation_.run(this, current, widget(index));
}

void MindMapEditorWindowContentViewController::toggleSidebar()
{
    setPaneCollapsed(0, !isPaneCollapsed(0));
    // Saves the state read after the call, which is the running move's target.
    UserDefaults::standard().set(navigatorKey, isPaneCollapsed(0));
}

void MindMapEditorWindowContentViewController::myToggleInspector()
{
    setPaneCollapsed(2, !isPaneCollapsed(2));
    UserDefaults::standard().set(inspectorKey, isPaneCollapsed(2));
}

void MindMapEditorWindowContentViewController::switchSidebarInspector(const ActionItem* sender)
{
    // Opens the inspector if it is closed, then forwards the request. Because isPaneCollapsed
    // reads the target, a second request during the move does not close it again.
    if (isPaneCollapsed(2))
        myToggleInspector();
    if (inspectorBar_)
        inspectorBar_->switchSidebarInspector(sender);
}

} // namespace velquine
